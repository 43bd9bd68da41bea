#pragma once
// A PostgreSQL server for the benchmarks: the one named by ZEMIS_TEST_PG when set, otherwise a
// throwaway cluster started here through scripts/pg-test-cluster and stopped at the end. Uri() is
// empty when there is none (Why() says why). Each run makes its own databases there.
#include "zemis/db/DbConnection.h"
#include "zemis/db/PgConnection.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#ifndef PLANKAT_SOURCE_DIR
#define PLANKAT_SOURCE_DIR "."
#endif

namespace Bench {

class TBenchServer {
public:
    TBenchServer()
    {
        if (const char* uri = std::getenv("ZEMIS_TEST_PG"); uri && *uri) {
            FUri = uri;
            if (const char* dir = std::getenv("ZEMIS_TEST_PG_DIR")) FDir = dir;
            return;
        }
        bool binaries = false;
        std::error_code ec;
        if (std::filesystem::exists("/usr/lib/postgresql", ec))
            for (auto& v : std::filesystem::directory_iterator("/usr/lib/postgresql", ec))
                binaries = binaries || std::filesystem::exists(v.path() / "bin" / "initdb", ec);
        if (!binaries) {
            FWhy = "no PostgreSQL server binaries under /usr/lib/postgresql";
            return;
        }
        std::string out = Run("start");
        FDir = Exported(out, "ZEMIS_TEST_PG_DIR");
        FUri = Exported(out, "ZEMIS_TEST_PG");
        FOwn = !FDir.empty();
        if (FUri.empty()) FWhy = "the throwaway cluster did not start: " + out;
    }
    ~TBenchServer()
    {
        for (auto& name : FDatabases) Drop(name);
        if (FOwn) Run("stop");
    }
    TBenchServer(const TBenchServer&) = delete;
    TBenchServer& operator=(const TBenchServer&) = delete;

    const std::string& Uri() const { return FUri; }
    const std::string& Why() const { return FWhy; }

    // A new, empty database (with PostGIS when the server's template has it), dropped at the end;
    // returns its name.
    std::string NewDatabase(const std::string& aTag)
    {
        std::string name = "bench_" + aTag + "_" + std::to_string(getpid());
        Drop(name);
        Zemis::OpenConnection(FUri, Zemis::TOpenMode::ReadWrite)->Exec("CREATE DATABASE " + Zemis::QuoteIdent(name));
        FDatabases.push_back(name);
        return name;
    }

    // The URI of the database aName on this server.
    std::string DatabaseUri(const std::string& aName) const { return Zemis::PgUriOfDatabase(FUri, aName); }

    // libpq's key=value form of the database aName, for ogr2ogr's "PG:" names.
    std::string Keywords(const std::string& aName) const
    {
        std::string r = "dbname=" + aName;
        size_t query = FUri.find('?');
        if (query == std::string::npos) return r;
        std::stringstream params(FUri.substr(query + 1));
        for (std::string p; std::getline(params, p, '&');)
            if (p.find('=') != std::string::npos) r += " " + p;
        return r;
    }

    // Processor seconds used so far by all the server's processes (ended ones included), or a
    // negative number when the server's processes cannot be seen (a server not started here and
    // without ZEMIS_TEST_PG_DIR).
    double CpuSeconds() const
    {
        std::ifstream pidFile(FDir + "/data/postmaster.pid");
        long postmaster = 0;
        if (FDir.empty() || !(pidFile >> postmaster)) return -1;
        double ticks = double(sysconf(_SC_CLK_TCK)), total = 0;
        std::error_code ec;
        for (auto& e : std::filesystem::directory_iterator("/proc", ec)) {
            std::vector<std::string> f = StatFields(e.path() / "stat");
            if (f.size() < 17) continue;
            long pid = std::atol(f[0].c_str()), parent = std::atol(f[3].c_str());
            if (pid == postmaster) // its own time and that of its ended children
                total += std::atof(f[13].c_str()) + std::atof(f[14].c_str()) + std::atof(f[15].c_str()) + std::atof(f[16].c_str());
            else if (parent == postmaster)
                total += std::atof(f[13].c_str()) + std::atof(f[14].c_str());
        }
        return total / ticks;
    }

private:
    std::string Run(const std::string& aCommand) const
    {
        std::string cmd = "ZEMIS_TEST_PG_DIR='" + FDir + "' '" PLANKAT_SOURCE_DIR "/scripts/pg-test-cluster' " + aCommand + " 2>&1";
        std::string out;
        if (FILE* p = popen(cmd.c_str(), "r")) {
            char buf[4096];
            for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
            pclose(p);
        }
        return out;
    }

    static std::string Exported(const std::string& anOutput, const std::string& aName)
    {
        std::string key = "export " + aName + "='";
        size_t p = anOutput.find(key);
        if (p == std::string::npos) return "";
        p += key.size();
        return anOutput.substr(p, anOutput.find('\'', p) - p);
    }

    // The fields of /proc/<pid>/stat; the command name (in parentheses, maybe with blanks) is one.
    static std::vector<std::string> StatFields(const std::filesystem::path& aPath)
    {
        std::ifstream in(aPath);
        std::string line;
        std::getline(in, line);
        size_t close = line.rfind(')');
        if (close == std::string::npos) return {};
        std::vector<std::string> r{line.substr(0, line.find(' ')), "comm"};
        std::stringstream rest(line.substr(close + 1));
        for (std::string f; rest >> f;) r.push_back(f);
        return r;
    }

    void Drop(const std::string& aName)
    {
        try {
            Zemis::OpenConnection(FUri, Zemis::TOpenMode::ReadWrite)
                ->Exec("DROP DATABASE IF EXISTS " + Zemis::QuoteIdent(aName) + " WITH (FORCE)");
        } catch (const std::exception&) {
            // The throwaway cluster removes it at the latest.
        }
    }

    std::string FUri, FDir, FWhy;
    bool FOwn = false;
    std::vector<std::string> FDatabases;
};

} // namespace Bench
