// Two processes on one server database: edits of different objects both stay, a commit over another
// session's change or deletion is refused whole, and object numbers never collide.
#include "DbFixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <set>

namespace ZemisTest {

namespace {

// A database on the test server shared with a second process. Runs only in the server run.
class PgConcurrency : public TDbTest {
protected:
    void SetUp() override
    {
        if (!TestsOnServer()) GTEST_SKIP() << "a server database only";
        TDbTest::SetUp();
    }
};

// A forked process with its own connection. The two take turns through Step(): each call sends a
// line to the other side and waits for the other's next line.
class TOtherProcess {
public:
    // aBody runs in the child with the child's end; what it returns is its last line.
    explicit TOtherProcess(const std::function<std::string(TOtherProcess&)>& aBody)
    {
        int toChild[2], toParent[2];
        if (pipe(toChild) != 0 || pipe(toParent) != 0) return;
        FPid = fork();
        if (FPid == 0) {
            FIn = toChild[0];
            FOut = toParent[1];
            std::string last;
            try {
                last = aBody(*this);
            } catch (const std::exception& e) {
                last = std::string("exception: ") + e.what();
            }
            Send(last);
            _exit(0);
        }
        FIn = toParent[0];
        FOut = toChild[1];
        close(toChild[0]);
        close(toParent[1]);
    }
    ~TOtherProcess()
    {
        close(FIn);
        close(FOut);
        if (FPid > 0) waitpid(FPid, nullptr, 0);
    }
    bool Started() const { return FPid > 0; }

    // Sends aLine, then returns the other side's next line ("" when it has ended).
    std::string Step(const std::string& aLine = "go")
    {
        Send(aLine);
        return Receive();
    }
    std::string Receive()
    {
        std::string line;
        char c;
        while (read(FIn, &c, 1) == 1 && c != '\n') line += c;
        return line;
    }

private:
    void Send(const std::string& aLine)
    {
        std::string text = aLine + "\n";
        (void)!write(FOut, text.data(), text.size());
    }

    pid_t FPid = -1;
    int FIn = -1, FOut = -1;
};

int64_t Count(IZemisMapObject& anObject)
{
    return anObject.SemData()->GetValue("Характеристики", "COUNT", 0).Integer();
}

double FirstX(IZemisMapObject& anObject)
{
    double x, y, c;
    anObject.Shapes()->Item(0)->Contour()->Item(0)->GetVertex(0, x, y, c);
    return x;
}

int64_t CountObjects(IZemisMapObjects& anObjects, const std::string& aLayer)
{
    int64_t n = 0;
    for (auto q = anObjects.QueryByLayers({aLayer}); !q->Eof(); q->MoveNext()) ++n;
    return n;
}

// Edits of an object that another session changes or deletes in between.
enum class TEdit { SetCount, MoveShape, Delete };

// Sets COUNT to aValue, or makes the shape one vertex at (aValue, 0), or deletes the object.
void Apply(IZemisMapObjects& anObjects, const std::string& anId, TEdit anEdit, const std::string& aStyle, int aValue)
{
    auto obj = anObjects.GetObject(anId);
    switch (anEdit) {
    case TEdit::SetCount: obj->SemData()->SetValue("Характеристики", "COUNT", int64_t(aValue), 0); break;
    case TEdit::MoveShape:
        obj->Shapes()->Clear();
        obj->Shapes()->Insert(-1, aStyle)->Contour()->Insert(-1)->InsertVertex(-1, aValue, 0, 0);
        break;
    case TEdit::Delete: anObjects.DeleteObject(anId); break;
    }
}

} // namespace

TEST_F(PgConcurrency, EditsOfDifferentObjectsAreBothKept)
{
    auto s = MakeLayer();
    std::string a = AddSquare(s, 0, 0)->ID(), b = AddSquare(s, 50, 0)->ID();
    Db()->MapObjects()->UpdateChanges();
    Host.reset();

    TOtherProcess other([&](TOtherProcess& self) {
        auto host = Zemis::TZemisHost::Open(FPath);
        auto objects = host->Application()->ActiveDb()->MapObjects();
        objects->GetObject(b)->SemData()->SetValue("Характеристики", "COUNT", int64_t(20), 0);
        self.Step("read");
        objects->UpdateChanges();
        return std::string("committed");
    });
    ASSERT_TRUE(other.Started());
    ASSERT_EQ(other.Receive(), "read");
    Host = Zemis::TZemisHost::Open(FPath);
    auto objects = Db()->MapObjects();
    objects->GetObject(a)->SemData()->SetValue("Характеристики", "COUNT", int64_t(10), 0);
    DrawSquare(*objects->GetObject(a), s.Style, 100, 100);
    objects->UpdateChanges();
    EXPECT_EQ(other.Step(), "committed");

    Reopen();
    objects = Db()->MapObjects();
    EXPECT_EQ(Count(*objects->GetObject(a)), 10);
    EXPECT_EQ(Count(*objects->GetObject(b)), 20);
    EXPECT_EQ(FirstX(*objects->GetObject(a)), 100);
}

// The first session changes or deletes an object both have read; the second's commit of its own
// edit of it (with a new object in the same batch) is refused whole and names the object. Read
// again, the object takes the second's edit.
TEST_F(PgConcurrency, ACommitOverAnotherSessionsChangeIsRefusedWhole)
{
    struct TCase {
        TEdit First, Second;
    } cases[] = {
        {TEdit::SetCount, TEdit::SetCount},
        {TEdit::SetCount, TEdit::MoveShape},
        {TEdit::MoveShape, TEdit::Delete},
        {TEdit::Delete, TEdit::SetCount},
        {TEdit::Delete, TEdit::MoveShape},
    };
    auto s = MakeLayer();
    for (const TCase& t : cases) {
        SCOPED_TRACE(int(t.First) * 10 + int(t.Second));
        auto objects = Db()->MapObjects();
        std::string id = AddSquare(s, 0, 0)->ID();
        objects->UpdateChanges();
        const int64_t before = CountObjects(*objects, s.Layer);

        TOtherProcess other([&](TOtherProcess& self) {
            auto host = Zemis::TZemisHost::Open(FPath);
            auto theirs = host->Application()->ActiveDb()->MapObjects();
            auto held = theirs->GetObject(id); // read before the other's commit, and kept
            self.Step("read");
            Apply(*theirs, id, t.Second, s.Style, 2);
            DrawSquare(*theirs->AddObject(s.Layer), s.Style, 500, 500);
            try {
                theirs->UpdateChanges();
                self.Step("committed");
            } catch (const std::exception& e) {
                self.Step(e.what());
            }
            theirs->DropChanges();
            held.reset();
            if (t.First == TEdit::Delete) return std::string(theirs->IsObjectExists(id) ? "still there" : "gone");
            Apply(*theirs, id, t.Second, s.Style, 2);
            theirs->UpdateChanges();
            return std::string("committed");
        });
        ASSERT_TRUE(other.Started());
        ASSERT_EQ(other.Receive(), "read");
        Apply(*objects, id, t.First, s.Style, 1);
        objects->UpdateChanges();
        EXPECT_EQ(other.Step(), "Объект \"" + id +
                                    "\" изменён или удалён другим пользователем после того, как был прочитан. Изменения не сохранены");

        // Nothing of the refused batch is stored; the first session's edit is.
        Reopen();
        objects = Db()->MapObjects();
        EXPECT_EQ(CountObjects(*objects, s.Layer), before - (t.First == TEdit::Delete ? 1 : 0));
        if (t.First == TEdit::SetCount) {
            EXPECT_EQ(Count(*objects->GetObject(id)), 1);
        }
        if (t.First == TEdit::MoveShape) {
            EXPECT_EQ(FirstX(*objects->GetObject(id)), 1);
        }

        EXPECT_EQ(other.Step(), t.First == TEdit::Delete ? "gone" : "committed");
        Reopen();
        objects = Db()->MapObjects();
        if (t.Second == TEdit::Delete) {
            EXPECT_FALSE(objects->IsObjectExists(id));
        }
        if (t.First != TEdit::Delete && t.Second == TEdit::SetCount) {
            EXPECT_EQ(Count(*objects->GetObject(id)), 2);
        }
        if (t.First != TEdit::Delete && t.Second == TEdit::MoveShape) {
            EXPECT_EQ(FirstX(*objects->GetObject(id)), 2);
        }
    }
}

// Two sessions adding objects at the same time, in batches that commit, and one that is dropped,
// never get the same number.
TEST_F(PgConcurrency, ObjectNumbersOfConcurrentSessionsNeverCollide)
{
    auto s = MakeLayer();
    Host.reset();
    const int perProcess = 3000;
    auto addObjects = [&](int aTag, TOtherProcess* aTurns) {
        auto host = Zemis::TZemisHost::Open(FPath);
        auto objects = host->Application()->ActiveDb()->MapObjects();
        // A dropped batch uses up numbers too.
        for (int i = 0; i < 700; ++i) objects->AddObject(s.Layer);
        objects->DropChanges();
        for (int i = 0; i < perProcess; ++i) {
            auto obj = objects->AddObject(s.Layer);
            obj->Shapes()->Insert(-1, s.Style)->Contour()->Insert(-1)->InsertVertex(-1, i, aTag, 0);
            obj->SemData()->SetValue("Характеристики", "COUNT", int64_t(aTag), 0);
            if (i % 500 == 499) {
                // Before each commit the other side takes its turn; the test's last batch commits
                // before the other's last, which the final Step() lets go.
                if (aTag == 2 || i + 1 < perProcess) aTurns->Step();
                objects->UpdateChanges();
            }
        }
    };
    TOtherProcess other([&](TOtherProcess& self) {
        self.Receive();
        addObjects(2, &self);
        return std::string("done");
    });
    ASSERT_TRUE(other.Started());
    other.Step("start");
    // The two reserve and commit in turns: each batch of one lies between two of the other.
    addObjects(1, &other);
    EXPECT_EQ(other.Step(), "done");

    Host = Zemis::TZemisHost::Open(FPath);
    std::set<std::string> ids;
    std::map<int64_t, int> perTag;
    auto objects = Db()->MapObjects();
    for (auto q = objects->QueryByLayers({s.Layer}); !q->Eof(); q->MoveNext()) {
        ids.insert(q->ObjectID());
        ++perTag[Count(*objects->GetObject(q->ObjectID()))];
    }
    EXPECT_EQ(ids.size(), 2u * perProcess);
    EXPECT_EQ(perTag[1], perProcess);
    EXPECT_EQ(perTag[2], perProcess);
}

} // namespace ZemisTest
