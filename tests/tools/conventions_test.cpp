// The command-line convention of every program: --help and --version, --opt=value, a reason
// for each refused argument, usage errors, scripts that cannot be read; passwords never
// printed back, and the help says where they go instead; a mistyped SQLite file not created;
// the transcript's honest exit status.
#include <algorithm>
#include <filesystem>

#include "schema/schema.h"
#include "tests/support/faults.h"
#include "tests/tools/programs.h"

namespace {

using tools_test::Outcome;
using tools_test::Programs;

const char* const kPrograms[] = {TARVO_DB_TOOL, TARVO_SCRIPT_TOOL, TARVO_COM_TOOL, TARVO_PROGRAM};

TEST_F(Programs, HelpAndVersionGoToStandardOutput) {
    for (const char* p : kPrograms) {
        SCOPED_TRACE(p);
        Outcome help = run(p, {"--help"});
        EXPECT_EQ(help.status, 0);
        EXPECT_NE(help.out.find("usage"), std::string::npos) << help.out;
        EXPECT_EQ(help.err, "");
        Outcome version = run(p, {"--version"});
        EXPECT_EQ(version.status, 0);
        EXPECT_NE(version.out.find("1.0"), std::string::npos) << version.out;
    }
}

// A password on the command line is visible to every user through ps.
TEST_F(Programs, HelpSaysWhereAPasswordGoesInstead) {
    for (const char* p : kPrograms) {
        SCOPED_TRACE(p);
        const std::string help = run(p, {"--help"}).out;
        EXPECT_NE(help.find("~/.pgpass (mode 0600)"), std::string::npos) << help;
        EXPECT_NE(help.find("PGPASSWORD"), std::string::npos) << help;
    }
}

TEST_F(Programs, RefusedArgumentsGetAReasonAndExitTwo) {
    struct Case {
        const char* program;
        std::vector<std::string> args;
        const char* reason;
    };
    const Case cases[] = {
        {TARVO_DB_TOOL, {"demo", "--employees", "abc"}, "--employees needs a whole number"},
        {TARVO_DB_TOOL, {"demo", "--employees=-3"}, "--employees takes 0 to"},
        {TARVO_DB_TOOL, {"init", "extra"}, "unexpected argument extra"},
        {TARVO_DB_TOOL, {}, "missing"},
        {TARVO_DB_TOOL, {"frobnicate"}, "unknown command frobnicate"},
        {TARVO_DB_TOOL, {"init", "--db"}, "--db needs a value"},
        {TARVO_SCRIPT_TOOL, {"--nope"}, "unknown option --nope"},
        {TARVO_SCRIPT_TOOL, {"a.script", "b.script"}, "unexpected argument b.script"},
        {TARVO_SCRIPT_TOOL, {"--prepare=yes"}, "--prepare takes no value"},
        {TARVO_COM_TOOL, {"--format=xml", "X", "Y"}, "unknown format"},
        {TARVO_PROGRAM, {"--script", "x"}, "--script goes with --headless"},
        {TARVO_PROGRAM, {"--bogus"}, "unknown option --bogus"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + (c.args.empty() ? "" : c.args[0]));
        Outcome r = run(c.program, c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        // One line that points to the help, not the whole usage after every mistake.
        const std::string name = std::filesystem::path(c.program).filename();
        EXPECT_TRUE(r.err.starts_with(name + ": ")) << r.err;
        EXPECT_TRUE(r.err.ends_with(" (see " + name + " --help)\n")) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

// A database that cannot be opened is a bad call as well: one line naming it, status 2, and
// nothing done; a display that cannot be opened ends the desktop the same way.
TEST_F(Programs, WhatCannotBeOpenedIsOneLineAndStatusTwo) {
    const std::string nowhere = (dir / "no" / "such.db").string();
    const std::vector<std::pair<const char*, std::vector<std::string>>> calls = {
        {TARVO_DB_TOOL, {"init", "--db", "sqlite:" + nowhere}},
        {TARVO_SCRIPT_TOOL, {"--db", "sqlite:" + nowhere, script("")}},
        {TARVO_COM_TOOL,
         {"--connect", "Provider=SQLite;Data Source=" + nowhere, "Tarvo.Person", "GetAllData"}},
        {TARVO_PROGRAM, {"--db", "sqlite:" + nowhere, "--headless", "--script", script("")}}};
    for (const auto& [program, args] : calls) {
        SCOPED_TRACE(program);
        const Outcome r = run(program, args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find("open"), std::string::npos) << r.err;
    }

    // A server that refuses: libpq's hint on a line of its own joins the line. A profile is
    // named by its name, not by the URL made of it.
    std::filesystem::create_directories(dir / "config" / "tarvo");
    std::ofstream(dir / "config" / "tarvo" / "tarvo.conf")
        << "default = office\n[office]\nhost = 127.0.0.1\nport = 1\ndbname = hr\n";
    for (const auto& args :
         {std::vector<std::string>{"init"},
          std::vector<std::string>{"init", "--db", "postgresql://u@127.0.0.1:1/x"}}) {
        const Outcome r = run(TARVO_DB_TOOL, args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find("Is the server running"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("?host="), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(args.size() == 1 ? "cannot open profile office: "
                                              : "cannot open postgresql://u@127.0.0.1:1/x: "),
                  std::string::npos)
            << r.err;
    }

    environment = "env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY DISPLAY=:97";  // no X server there
    const Outcome desktop = run(TARVO_PROGRAM, {"--db", database()});
    EXPECT_EQ(desktop.status, 2);
    EXPECT_EQ(desktop.err, "tarvo: 无法打开图形显示 :97（could not connect to display :97）\n");
}

TEST_F(Programs, ValuesWithAnEqualsSignAndScriptsThatCannotBeRead) {
    const std::string url = database();
    Outcome r =
        run(TARVO_SCRIPT_TOOL, {"--db=" + url, script("sql \"SELECT count(*) AS n FROM Syslog\"")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "{\"event\":\"sql\",\"columns\":[\"n\"],\"rows\":[[\"0\"]]}\n");

    for (const char* p : {TARVO_SCRIPT_TOOL, TARVO_PROGRAM}) {
        const std::vector<std::string> head =
            p == std::string(TARVO_PROGRAM) ? std::vector<std::string>{"--headless", "--script"}
                                            : std::vector<std::string>{};
        auto with = [&](const std::string& s) {
            auto a = head;
            a.push_back(s);
            return a;
        };
        Outcome folder = run(p, with(dir.path().string()));
        EXPECT_EQ(folder.status, 2);
        EXPECT_NE(folder.err.find("is a folder"), std::string::npos) << folder.err;
        Outcome missing = run(p, with((dir / "nowhere.script").string()));
        EXPECT_EQ(missing.status, 2);
        EXPECT_NE(missing.err.find("does not exist"), std::string::npos) << missing.err;
    }
}

TEST_F(Programs, PasswordsAreNeverPrintedBack) {
    const std::string url = "postgresql://postgres:s3cret@127.0.0.1:1/nowhere";
    for (const auto& [program, args] :
         std::vector<std::pair<const char*, std::vector<std::string>>>{
             {TARVO_SCRIPT_TOOL, {"--db", url, script("")}},
             {TARVO_DB_TOOL, {"init", "--db", url}},
             {TARVO_PROGRAM, {"--db", url, "--headless", "--script", script("")}}}) {
        SCOPED_TRACE(program);
        Outcome r = run(program, args);
        EXPECT_NE(r.status, 0);
        EXPECT_EQ((r.out + r.err).find("s3cret"), std::string::npos) << r.err;
    }
    // Neither part of a password holding an '@'.
    Outcome at =
        run(TARVO_DB_TOOL, {"init", "--db", "postgresql://postgres:s3@cret@127.0.0.1:1/x"});
    EXPECT_NE(at.status, 0);
    EXPECT_EQ((at.out + at.err).find("cret"), std::string::npos) << at.err;
    Outcome com = run(TARVO_COM_TOOL, {"--connect",
                                       "Provider=PostgreSQL;Host=127.0.0.1;Port=1;Database=x;"
                                       "User ID=postgres;Password=s3cret",
                                       "ADODB.Connection", "Close"});
    EXPECT_EQ((com.out + com.err).find("s3cret"), std::string::npos) << com.err;
}

TEST_F(Programs, AMistypedSqliteFileIsNotCreated) {
    const auto missing = dir / "mistyped.db";
    Outcome script_run = run(TARVO_SCRIPT_TOOL, {"--db", "sqlite:" + missing.string(), script("")});
    EXPECT_EQ(script_run.status, 2);
    EXPECT_NE(script_run.err.find("does not exist"), std::string::npos) << script_run.err;
    EXPECT_FALSE(std::filesystem::exists(missing));

    Outcome desktop = run(TARVO_PROGRAM, {"--db", "sqlite:" + missing.string(), "--headless",
                                          "--script", script("")});
    EXPECT_EQ(desktop.status, 2);
    EXPECT_FALSE(std::filesystem::exists(missing));

    // Where the program's job is to create, it creates.
    Outcome init = run(TARVO_DB_TOOL, {"init", "--db", "sqlite:" + missing.string()});
    EXPECT_EQ(init.status, 0) << init.err;
    EXPECT_TRUE(std::filesystem::exists(missing));
}

TEST_F(Programs, ScreenErrorsMakeTheExitStatusHonest) {
    const std::string url = database();
    // A database error of the screens: the grid's table is gone.
    const std::string failing =
        script("sql \"DROP TABLE Employee\"\nopen w_employee\nclick cb_1\n");
    Outcome strict = run(TARVO_SCRIPT_TOOL, {"--db", url, failing});
    EXPECT_EQ(strict.status, 1);
    EXPECT_NE(strict.out.find("\"event\":\"db-error\""), std::string::npos);
    EXPECT_NE(strict.err.find("the screens reported 1 error(s)"), std::string::npos) << strict.err;
    schema::create(*db::connect(url));
    Outcome allowed = run(TARVO_SCRIPT_TOOL, {"--db", url, "--allow-errors", failing});
    EXPECT_EQ(allowed.status, 0) << allowed.err;
    EXPECT_NE(allowed.err.find("(allowed)"), std::string::npos);
}

// A file-size limit (ulimit -f) fails an export as a full disk does: the program goes on,
// says "导出失败" and keeps the old file, and leaves no temporary file behind.
TEST_F(Programs, AFileSizeLimitFailsTheExportNotTheProgram) {
    const std::string url = database();
    {
        auto conn = db::connect(url);
        conn->begin();
        for (int i = 0; i < 3000; ++i)
            conn->execute("INSERT INTO Employee (eid, ename, bornfrom) VALUES (?, '员工', ?)",
                          {"E" + std::to_string(i), std::string(90, 'x')});
        conn->commit();
        conn->execute_script("PRAGMA wal_checkpoint(TRUNCATE)");  // the log starts empty
    }
    const auto out = dir / "exports";
    std::filesystem::create_directory(out);
    const std::string export_script = script("open w_employee\nclick cb_1\nanswer path " +
                                             (out / "list.xls").string() + "\nclick cb_2\n");
    limits = "ulimit -f 128; ";  // 64 or 128 KB, as the shell counts: the export needs more
    for (const std::string program : {TARVO_SCRIPT_TOOL, TARVO_PROGRAM}) {
        SCOPED_TRACE(program);
        std::ofstream(out / "list.xls") << "old";
        std::vector<std::string> args = {"--db", url, "--drive-c", (dir / "c").string()};
        if (program == TARVO_PROGRAM) args.insert(args.end(), {"--headless", "--script"});
        args.push_back(export_script);
        const Outcome o = run(program, args);
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_NE(o.out.find("\"text\":\"导出失败\""), std::string::npos) << o.out;
        EXPECT_EQ(read(out / "list.xls"), "old");
        EXPECT_EQ(testing_support::file_names(out), std::vector<std::string>{"list.xls"});
    }
}

}  // namespace
