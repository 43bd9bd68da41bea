#pragma once
// Where a test's database lives. A suite registered ALSO_ON_SERVER runs a second time with
// ZEMIS_TEST_BACKEND=postgresql: its databases are then made on the PostgreSQL test server
// (ZEMIS_TEST_PG) instead of as files, and every test of that run is skipped when no server is set.
#include "db/PgFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace ZemisTest {

// True in the run of a suite whose databases live on the test server.
inline bool TestsOnServer()
{
    const char* backend = std::getenv("ZEMIS_TEST_BACKEND");
    return backend && std::string(backend) == "postgresql";
}

// The name of a new, not yet created database for the running test: the file aFile in aDir, or in
// the server run an empty database on the test server (its URI).
inline std::string NewTestDatabaseName(const std::filesystem::path& aDir, const std::string& aFile)
{
    if (!TestsOnServer()) return (aDir / aFile).string();
    return NewPgTestDatabase(::testing::UnitTest::GetInstance()->current_test_info()->name());
}

} // namespace ZemisTest

// In a fixture's SetUp or a test: skips the server run when no test server is set.
#define SKIP_WITHOUT_TEST_SERVER()                                                                                    \
    if (ZemisTest::TestsOnServer() && ZemisTest::PgTestServer().empty())                                              \
    GTEST_SKIP() << "no PostgreSQL test server: run `eval \"$(scripts/pg-test-cluster start)\"` first"

// Skips a test of what only a database file has (its bytes, its folder, its locks) in the server run.
#define SKIP_ON_SERVER()                                                                                              \
    if (ZemisTest::TestsOnServer()) GTEST_SKIP() << "a database file only"
