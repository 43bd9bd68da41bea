#pragma once
// PostgreSQL databases for tests. The server is the one named by the environment variable
// ZEMIS_TEST_PG (set by `eval "$(scripts/pg-test-cluster start)"`); without it the tests that need a
// server are skipped. Each test makes its own database there.
#include "zemis/db/PgConnection.h"

#include "addon/ProgramRun.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <string>

namespace ZemisTest {

// The URI of the test server's database, or "" when no test server is set.
inline std::string PgTestServer()
{
    const char* uri = std::getenv("ZEMIS_TEST_PG");
    return uri ? uri : "";
}

// aUri naming the database aName on the same server.
inline std::string PgDatabaseUri(const std::string& aUri, const std::string& aName) { return Zemis::PgUriOfDatabase(aUri, aName); }

// A new, empty database on the test server (PostGIS in it when the server has it), named after
// aTag; returns its URI. The throwaway cluster removes it at the latest.
inline std::string NewPgTestDatabase(const std::string& aTag)
{
    static int counter = 0;
    std::string name = "zt_";
    for (char c : aTag) name += std::isalnum(static_cast<unsigned char>(c)) ? char(std::tolower(c)) : '_';
    name = name.substr(0, 40) + "_" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
    auto server = Zemis::OpenPgConnection(PgTestServer(), Zemis::TOpenMode::ReadWrite);
    server->Exec("CREATE DATABASE " + Zemis::QuoteIdent(name));
    return PgDatabaseUri(PgTestServer(), name);
}

inline void DropPgTestDatabase(const std::string& aUri)
{
    std::string name = aUri.substr(0, aUri.find('?'));
    name = name.substr(name.rfind('/') + 1);
    auto server = Zemis::OpenPgConnection(PgTestServer(), Zemis::TOpenMode::ReadWrite);
    server->Exec("DROP DATABASE IF EXISTS " + Zemis::QuoteIdent(name) + " WITH (FORCE)");
}

// A test with its own database on the test server (Uri), dropped at the end; skipped without a server.
class TPgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (PgTestServer().empty())
            GTEST_SKIP() << "no PostgreSQL test server: run `eval \"$(scripts/pg-test-cluster start)\"` first";
        Uri = NewPgTestDatabase(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    void TearDown() override
    {
        if (!Uri.empty()) DropPgTestDatabase(Uri);
    }
    std::string Uri;
};

// A cluster of its own (scripts/pg-test-cluster), for a test that stops and starts the server;
// removed at the end. Uri is empty when it could not start (Output says why).
class TPgPrivateCluster {
public:
    TPgPrivateCluster()
    {
        if (!Run("start")) return;
        Dir = ExportedValue("ZEMIS_TEST_PG_DIR");
        Uri = ExportedValue("ZEMIS_TEST_PG");
    }
    ~TPgPrivateCluster()
    {
        if (!Dir.empty()) Run("stop");
    }
    TPgPrivateCluster(const TPgPrivateCluster&) = delete;
    TPgPrivateCluster& operator=(const TPgPrivateCluster&) = delete;

    // Runs "scripts/pg-test-cluster aCommand" on this cluster ("halt", "resume").
    bool Run(const std::string& aCommand)
    {
        const char* source = std::getenv("PLANKAT_SOURCE_DIR");
        std::string script = std::string(source ? source : ".") + "/scripts/pg-test-cluster";
        return TestRun::RunShell("ZEMIS_TEST_PG_DIR='" + Dir + "' '" + script + "' " + aCommand + " 2>&1", Output) == 0;
    }

    std::string Dir, Uri, Output;

private:
    std::string ExportedValue(const std::string& aName) const
    {
        std::string key = "export " + aName + "='";
        size_t p = Output.find(key);
        if (p == std::string::npos) return "";
        p += key.size();
        return Output.substr(p, Output.find('\'', p) - p);
    }
};

} // namespace ZemisTest
