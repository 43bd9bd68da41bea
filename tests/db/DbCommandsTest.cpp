// The "zemis db" commands on a real database file.
#include "DbFixture.h"

#include "zemis/cli/Commands.h"

#include "plankat/support/Guid.h"

#include <sqlite3.h>

#include <fstream>
#include <iostream>
#include <map>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ZemisTest {

namespace {

// Output comes back as all of stdout followed by all of stderr, not interleaved; the tests only
// search it with find, so the order does not matter.
std::string RunDb(const std::vector<std::string>& anArgs, int& aCode)
{
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // Both captures start before the call, so everything the command prints, on either stream,
    // lands in the returned text.
    aCode = Zemis::RunDbCommand(anArgs);
    std::string out = ::testing::internal::GetCapturedStdout();
    return out + ::testing::internal::GetCapturedStderr();
}

// RunDb in a child process that, when run by root, first becomes the user "nobody", so that the
// permissions of files and folders hold for it. aCode is -1 when the child did not finish.
std::string RunDbUnprivileged(const std::vector<std::string>& anArgs, int& aCode)
{
    // The pipe is made before fork so that both the parent and the child hold its ends.
    int out[2];
    if (pipe(out) != 0) {
        aCode = -1;
        return "pipe failed";
    }
    pid_t child = fork();
    // In the child, stdout and stderr both go to the pipe's write end, so the parent reads one
    // combined text.
    if (child == 0) {
        close(out[0]);
        dup2(out[1], STDOUT_FILENO);
        dup2(out[1], STDERR_FILENO);
        // The group is changed first because a process that has already given up root may no
        // longer change its group. If either call fails, the command still runs and the message
        // shows up in the output.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            std::cerr << "could not become nobody\n";
        int code = Zemis::RunDbCommand(anArgs);
        // _exit skips the normal stream flushing at exit, so without these flushes anything still
        // buffered in std::cout or std::cerr would be lost.
        std::cout.flush();
        std::cerr.flush();
        _exit(code);
    }
    // The parent must close its own write end, or read would never see end-of-file and the loop
    // below would block after the child exits.
    close(out[1]);
    std::string text;
    char buffer[4096];
    // Reads until read returns 0 (end of file) or -1 (error), appending only the bytes actually
    // read.
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, size_t(n));
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // A child killed by a signal has no exit status, so it is reported as -1.
    aCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return text;
}

// Every entry of a folder with its bytes and modification time.
std::map<std::string, std::string> FolderState(const std::filesystem::path& aFolder)
{
    // Each value is "seconds.nanoseconds:contents", so a rewrite that leaves the bytes the same
    // still changes the value through the mtime, and any new file adds a key. Comparing two states
    // therefore catches any write to the folder.
    std::map<std::string, std::string> state;
    for (const auto& entry : std::filesystem::directory_iterator(aFolder)) {
        struct stat info {};
        stat(entry.path().c_str(), &info);
        std::ifstream in(entry.path(), std::ios::binary);
        state[entry.path().filename().string()] = std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec) +
                                                  ":" + std::string(std::istreambuf_iterator<char>(in), {});
    }
    return state;
}

// Keeps the working folder of the process for the lifetime of the object.
struct TWorkingFolder {
    // The old working folder is read before switching, so the destructor can return to it even
    // when the test fails inside the scope.
    explicit TWorkingFolder(const std::filesystem::path& aFolder) : Saved(std::filesystem::current_path())
    {
        std::filesystem::current_path(aFolder);
    }
    ~TWorkingFolder() { std::filesystem::current_path(Saved); }
    std::filesystem::path Saved;
};

} // namespace

TEST_F(TDbTest, DbCommandsShowStructureAndObjects)
{
    auto s = MakeLayer();
    auto obj = AddSquare(s, 1, 2);
    // Value 2 is the reference book's code for "Ручей", which the object command must show as
    // "Ручей [2]".
    obj->SemData()->SetValue("Характеристики", "KIND", int64_t(2), 0);
    obj->SemData()->SetValue("Характеристики", "NAME", "Ока", 0);
    // The changes are written before the host is closed, so the command, which opens the file on
    // its own, sees the object.
    Db()->MapObjects()->UpdateChanges();
    std::string id = obj->ID(), space;
    int64_t number = 0;
    Db()->LocalIDToGlobalID(id, space, number);
    // The host is closed so that the command, not this process's open host, is what reads the
    // database.
    Host.reset();

    int code = -1;
    std::string info = RunDb({"info", FPath}, code);
    EXPECT_EQ(code, 0) << info;
    for (const char* part : {"Карта \"Гидрография\"", "Слой \"Водотоки\"", "объектов 1", "Стиль \"Водоток\"",
                             "Семантическая таблица \"Характеристики\"", "записей 1", "Справочник \"Виды\"", "записей 2"})
        EXPECT_NE(info.find(part), std::string::npos) << part << "\n" << info;

    // The object is looked up both by its local ID and by its global form (space followed by
    // number), and both must print the same details.
    for (std::string arg : {id, space + std::to_string(number)}) {
        std::string out = RunDb({"object", FPath, arg}, code);
        EXPECT_EQ(code, 0) << out;
        // The bulge text comes from the third vertex in DrawSquare. COUNT is never set, so it
        // shows as empty.
        for (const char* part : {"Часть 0 замкнутая, вершин 4", "11 12 выпуклость 0.414213562373095", "KIND (Вид) = Ручей [2]",
                                 "NAME (Название) = Ока", "COUNT (Количество) = <пусто>"})
            EXPECT_NE(out.find(part), std::string::npos) << part << "\n" << out;
    }

    // A missing or incomplete argument list gives code 2 with the usage text; failures at run time
    // give 1. An empty Text always matches, because find("") returns 0, so for those cases only
    // the code is checked.
    struct TCase {
        std::vector<std::string> Args;
        int Code;
        const char* Text;
    } bad[] = {
        {{}, 2, "Использование"},
        {{"info"}, 2, "Использование"},
        {{"create", FPath}, 1, TestsOnServer() ? "не пуста" : "уже существует"},
        {{"info", TestsOnServer() ? PgDatabaseUri(FPath, "none") : FPath + ".none"}, 1,
         TestsOnServer() ? "Не удалось подключиться к базе данных" : "не найден"},
        {{"object", FPath, "XXXX00000001"}, 1, "не найден"},
        {{"object", FPath, "{garbage}"}, 1, ""},
        {{"views", FPath}, TestsOnServer() ? 0 : 1,
         TestsOnServer() ? "Представлений слоёв в схеме zemis_layers: 1" : "только у базы данных на сервере"},
    };
    for (auto& c : bad) {
        std::string out = RunDb(c.Args, code);
        EXPECT_EQ(code, c.Code) << out;
        EXPECT_NE(out.find(c.Text), std::string::npos) << out;
    }
    // A database that the command has just created must then open through the host without an
    // error.
    std::string created = NewTestDatabaseName(FDir, "new.zdb");
    RunDb({"create", created}, code);
    EXPECT_EQ(code, 0);
    EXPECT_NO_THROW(Zemis::TZemisHost::Open(created));
}

TEST_F(TDbTest, DbCommandsTakeFileNamesLiterallyAndRefuseFolders)
{
    SKIP_ON_SERVER();
    Host.reset();
    // Snapshot of test.zdb, bytes and mtime, before any of the odd names are used.
    std::string database = FolderState(FDir).at("test.zdb");
    {
        // Names SQLite would otherwise read as a URI or as an in-memory database.
        TWorkingFolder here(FDir);
        // The names are relative, so with the working folder set to FDir each one must become a
        // plain file of exactly that name in FDir.
        for (std::string name : {"file:x.zdb?mode=memory", ":memory:", "file:test.zdb"}) {
            int code = -1;
            std::string out = RunDb({"create", name}, code);
            EXPECT_EQ(code, 0) << name << "\n" << out;
            EXPECT_TRUE(std::filesystem::is_regular_file(FDir / name)) << name;
            out = RunDb({"info", name}, code);
            EXPECT_EQ(code, 0) << name << "\n" << out;
        }
    }
    // The database "file:test.zdb" would have named as a URI is not touched.
    EXPECT_EQ(FolderState(FDir).at("test.zdb"), database);

    std::string folder = FDir.string();
    // A folder given in place of a database file gives code 1 for every command, including set-cs
    // with --force. The empty name gets its own message.
    for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
             {"create", folder}, {"info", folder}, {"object", folder, "XXXX00000001"},
             {"set-cs", folder, "--caption", "x", "--format", "EPSG", "--params", "4326", "--force"}, {"info", ""}}) {
        int code = -1;
        std::string out = RunDb(args, code);
        EXPECT_EQ(code, 1) << args[0] << " " << args[1] << "\n" << out;
        EXPECT_NE(out.find(args[1].empty() ? "Не задано имя файла" : "это папка, а не файл базы данных"), std::string::npos)
            << args[0] << " " << args[1] << "\n" << out;
    }
}

TEST_F(TDbTest, ReadingCommandsChangeNothingAndWorkInAReadOnlyFolder)
{
    SKIP_ON_SERVER();
    std::string id = AddSquare(MakeLayer(), 1, 2)->ID(), space;
    Db()->MapObjects()->UpdateChanges();
    int64_t number = 0;
    Db()->LocalIDToGlobalID(id, space, number);
    // The host is closed so that the folder holds only the finished database file.
    Host.reset();
    // An SQLite file that claims to be a database of ours but holds none of its tables.
    std::string foreign = (FDir / "foreign.zdb").string();
    {
        sqlite3* h = nullptr;
        sqlite3_open(foreign.c_str(), &h);
        // The table t makes the file a non-empty SQLite database that still lacks every table the
        // commands expect.
        sqlite3_exec(h, "PRAGMA application_id=1514491219; PRAGMA user_version=1; CREATE TABLE t(a)", nullptr, nullptr, nullptr);
        sqlite3_close(h);
    }
    auto before = FolderState(FDir);
    // Exactly the two database files and nothing else, so any extra file left behind later would
    // change the state.
    ASSERT_EQ(before.size(), 2u);

    // Only a user other than root is stopped by the folder's permissions.
    ASSERT_EQ(chmod(FDir.c_str(), 0555), 0);
    // Write permission is given back on every exit path, including a failed ASSERT, so that
    // TearDown's remove_all can delete the folder.
    struct TRestore {
        std::string Folder;
        ~TRestore() { chmod(Folder.c_str(), 0755); }
    } restore{FDir.string()};
    struct TCase {
        std::vector<std::string> Args;
        int Code;
        const char* Text;
    } cases[] = {
        {{"info", FPath}, 0, "Слой \"Водотоки\""},
        {{"object", FPath, id}, 0, "NAME (Название)"},
        {{"object", FPath, space + std::to_string(number)}, 0, "NAME (Название)"},
        {{"object", FPath, NewGUIDString() + "1"}, 1, "не найден"},
        {{"info", foreign}, 1, ""},
    };
    // Each command runs as an unprivileged child. After each one the folder must be identical in
    // bytes and mtimes, so the read commands leave no trace.
    for (auto& c : cases) {
        int code = -1;
        std::string out = RunDbUnprivileged(c.Args, code);
        EXPECT_EQ(code, c.Code) << c.Args.back() << "\n" << out;
        EXPECT_NE(out.find(c.Text), std::string::npos) << c.Args.back() << "\n" << out;
        EXPECT_EQ(FolderState(FDir), before) << c.Args.back();
    }
    // Opening for writing does not switch a file that turns out not to be ours to WAL mode either.
    int code = -1;
    // This runs in-process as the current user, so write permission may hold here. The file must
    // still be refused with code 1 and left as it was.
    RunDb({"set-cs", foreign, "--caption", "x", "--format", "EPSG", "--params", "4326", "--force"}, code);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(FolderState(FDir), before);

    // A host opened read-only refuses writes with a clear message.
    auto host = Zemis::TZemisHost::Open(FPath, Zemis::TOpenMode::ReadOnly);
    try {
        host->SetDatabaseProperty("name", "value");
        // This is reached only if the write went through without throwing.
        ADD_FAILURE() << "written";
    } catch (const EZemisHostError& e) {
        EXPECT_NE(std::string(e.what()).find("только для чтения"), std::string::npos) << e.what();
    }
    // Reads still work on the read-only host.
    EXPECT_EQ(host->Application()->ActiveDb()->MapObjects()->GetObject(id)->ID(), id);
    host.reset();
    // Even opening and closing the read-only host leaves the folder unchanged.
    EXPECT_EQ(FolderState(FDir), before);
}

} // namespace ZemisTest
