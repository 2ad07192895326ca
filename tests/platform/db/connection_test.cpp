#include "platform/db/connection.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>

#include "platform/db/postgres/pg_connection.h"
#include "platform/db/sql_scanner.h"
#include "schema/schema.h"
#include "tests/support/silent_server.h"
#include "tests/support/test_db.h"

namespace {

using testing_support::TestDatabase;

// Each test gets a fresh database of one backend with a table of every kind of value.
class Values : public ::testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        TARVO_REQUIRE_DB(database);
        conn = database.connect();
        std::string blob = conn->backend() == db::Backend::sqlite ? "BLOB" : "BYTEA";
        conn->execute(
            "CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(50), score REAL,"
            " born TIMESTAMP, data " +
            blob + ")");
    }
    TestDatabase database{GetParam()};
    std::unique_ptr<db::Connection> conn;
};

TEST_P(Values, EveryKindRoundTrips) {
    db::DateTime born{1990, 2, 28, 13, 45, 7};
    db::Bytes bytes = {0, 1, 0xFF, 0, 'a'};
    conn->execute("INSERT INTO t (id, name, score, born, data) VALUES (?, ?, ?, ?, ?)",
                  {1, "张三 O'Brien", 2.5, born, bytes});
    conn->execute("INSERT INTO t (id, name, score, born, data) VALUES (?, ?, ?, ?, ?)",
                  {2, db::Value(), db::Value(), db::Value(), db::Bytes{}});
    auto r = conn->query_all("SELECT id, name, score, born, data FROM t ORDER BY id");
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(r.rows[0][0], db::Value(1));
    EXPECT_EQ(r.rows[0][1], db::Value("张三 O'Brien"));
    EXPECT_EQ(r.rows[0][2], db::Value(2.5));
    EXPECT_EQ(r.rows[0][3], db::Value(born));
    EXPECT_EQ(r.rows[0][4], db::Value(bytes));
    EXPECT_TRUE(r.rows[1][1].is_null());
    EXPECT_TRUE(r.rows[1][3].is_null());
    ASSERT_TRUE(r.rows[1][4].is_bytes());  // an empty blob is not null
    EXPECT_TRUE(r.rows[1][4].as_bytes().empty());
    EXPECT_EQ(r.columns, (std::vector<std::string>{"id", "name", "score", "born", "data"}));
}

TEST_P(Values, TwentyMegabyteBlobRoundTripsByteForByte) {
    db::Bytes big(20 * 1024 * 1024);
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<std::uint8_t>(i * 131 + (i >> 13));
    conn->execute("INSERT INTO t (id, data) VALUES (?, ?)", {7, big});
    auto r = conn->query_all("SELECT data FROM t WHERE id = ?", {7});
    ASSERT_EQ(r.rows.size(), 1u);
    ASSERT_TRUE(r.rows[0][0].is_bytes());
    EXPECT_TRUE(r.rows[0][0].as_bytes() == big);
}

TEST_P(Values, BoundTextIsNeverSql) {
    std::string evil = "x'); DROP TABLE t; --";
    conn->execute("INSERT INTO t (id, name) VALUES (?, ?)", {1, evil});
    auto r = conn->query_all("SELECT name FROM t WHERE name = ?", {evil});
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0][0].as_text(), evil);
    // A question mark inside quotes is text, not a placeholder.
    auto q = conn->query_all("SELECT '?' AS a, name FROM t WHERE id = ?", {1});
    EXPECT_EQ(q.rows.at(0).at(0).as_text(), "?");
}

TEST_P(Values, TextWithAZeroCharacterIsRefusedNotCut) {
    conn->execute("INSERT INTO t (id, name) VALUES (1, 'kept')");
    const std::string zero("ab\0cd", 5);
    for (const char* sql :
         {"UPDATE t SET name = ? WHERE id = 1", "SELECT id FROM t WHERE name = ?"}) {
        try {
            if (std::string_view(sql).starts_with("UPDATE"))
                conn->execute(sql, {zero});
            else
                conn->query(sql, {zero});
            ADD_FAILURE() << sql << " took text with a zero character";
        } catch (const db::Error& e) {
            EXPECT_EQ(e.sqlstate(), "22021");
            EXPECT_NE(std::string(e.what()).find("NUL"), std::string::npos) << e.what();
        }
    }
    // A statement cut at a zero character would update every row.
    const std::string cut("UPDATE t SET name = 'all'\0 WHERE id = 2", 40);
    EXPECT_THROW(conn->execute(cut), db::Error);
    EXPECT_THROW(conn->execute_script(cut), db::Error);
    EXPECT_EQ(conn->query_all("SELECT name FROM t").rows.at(0).at(0), db::Value("kept"));
}

TEST_P(Values, TextCursorReadsWithoutCopy) {
    conn->execute("INSERT INTO t (id, name) VALUES (1, '李四'), (2, NULL)");
    auto c = conn->query("SELECT name FROM t ORDER BY id");
    bool null = true;
    ASSERT_TRUE(c->next());
    EXPECT_EQ(c->text(0, &null), "李四");
    EXPECT_FALSE(null);
    ASSERT_TRUE(c->next());
    EXPECT_EQ(c->text(0, &null), "");
    EXPECT_TRUE(null);
    EXPECT_FALSE(c->next());
    EXPECT_FALSE(c->next());
}

TEST_P(Values, RejectedStatementsCarryTheDatabaseError) {
    try {
        conn->query_all("SELECT * FROM no_such_table");
        FAIL() << "query should fail";
    } catch (const db::Error& e) {
        EXPECT_NE(std::string(e.what()).find("no_such_table"), std::string::npos) << e.what();
        if (conn->backend() == db::Backend::postgresql) {
            EXPECT_EQ(e.sqlstate(), "42P01");
        } else {
            EXPECT_EQ(e.code(), SQLITE_ERROR);
        }
    }
    conn->execute("INSERT INTO t (id) VALUES (1)");
    EXPECT_THROW(conn->execute("INSERT INTO t (id) VALUES (1)"), db::Error);  // duplicate key
    EXPECT_THROW(conn->execute("INSERT INTO t (id) VALUES (?)", {}), db::Error);
    EXPECT_THROW(conn->execute("DELETE FROM t; DELETE FROM t"), db::Error);
    EXPECT_EQ(conn->query_all("SELECT count(*) FROM t").rows[0][0], db::Value(1));
}

TEST_P(Values, TransactionsCommitAndRollBack) {
    auto other = database.connect();
    conn->begin();
    EXPECT_TRUE(conn->in_transaction());
    conn->execute("INSERT INTO t (id) VALUES (1)");
    EXPECT_EQ(other->query_all("SELECT count(*) FROM t").rows[0][0], db::Value(0));
    conn->rollback();
    EXPECT_FALSE(conn->in_transaction());
    conn->begin();
    conn->execute("INSERT INTO t (id) VALUES (2)");
    // A failing statement leaves the open transaction usable on both databases.
    EXPECT_THROW(conn->execute("INSERT INTO t (id) VALUES (2)"), db::Error);
    EXPECT_TRUE(conn->in_transaction());
    conn->execute("INSERT INTO t (id) VALUES (3)");
    conn->commit();
    auto r = other->query_all("SELECT id FROM t ORDER BY id");
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(r.rows[0][0], db::Value(2));
    EXPECT_EQ(r.rows[1][0], db::Value(3));
}

TEST_P(Values, SavepointsUndoPartOfATransaction) {
    conn->begin();
    conn->execute("INSERT INTO t (id) VALUES (1)");
    conn->savepoint("sp");
    conn->execute("INSERT INTO t (id) VALUES (2)");
    conn->rollback_to("sp");
    conn->release("sp");
    conn->commit();
    EXPECT_EQ(conn->query_all("SELECT count(*) FROM t").rows[0][0], db::Value(1));
}

TEST_P(Values, TableNamesResolveWithoutRegardToCase) {
    schema::create(*conn);
    conn->execute("INSERT INTO Hr_Dept (DeptName) VALUES ('销售部')");
    EXPECT_EQ(conn->query_all("SELECT count(*) FROM HR_Dept").rows[0][0], db::Value(1));
    conn->execute("INSERT INTO employee (eid, ename) VALUES ('E1', '王五')");
    EXPECT_EQ(conn->query_all("SELECT ENAME FROM Employee WHERE Employee.eid = 'E1'").rows[0][0],
              db::Value("王五"));
}

// PostgreSQL would round a fraction pasted into an integer column; bound, it is refused on
// both databases (PostgreSQL reads the bound text as an integer), and a whole one is taken.
TEST_P(Values, AFractionBoundForAnIntegerColumnIsRefusedNotRounded) {
    schema::create(*conn);
    const char* insert = "INSERT INTO HR_Dept (DeptName, DeptParentID) VALUES ('a', ?)";
    EXPECT_THROW(conn->execute(insert, {db::Value(1.5)}), db::Error);
    EXPECT_THROW(conn->execute(insert, {db::Value("1.5")}), db::Error);
    conn->execute(insert, {db::Value(2.0)});
    EXPECT_EQ(conn->query_all("SELECT DeptParentID FROM HR_Dept").rows,
              (std::vector<std::vector<db::Value>>{{db::Value(2)}}));
}

INSTANTIATE_TEST_SUITE_P(Db, Values, ::testing::ValuesIn(testing_support::backend_names()),
                         testing_support::backend_name);

TEST(SqliteConnect, BadFilesAndUrlsAreReportedNotCrashed) {
    testing_support::TempDir dir;
    EXPECT_THROW(db::connect("sqlite:" + (dir / "missing/dir/x.db").string()), db::Error);
    EXPECT_THROW(db::connect("sqlite:" + (dir / "absent.db").string() + "?mode=rw"), db::Error);
    {
        std::ofstream(dir / "notes.txt") << "this is not a database, just some text that is long "
                                            "enough to fill a header page of sqlite............";
    }
    try {
        db::connect("sqlite:" + (dir / "notes.txt").string());
        FAIL() << "a text file is not a database";
    } catch (const db::Error& e) {
        EXPECT_EQ(e.code() & 0xFF, SQLITE_NOTADB);
    }
    EXPECT_THROW(db::connect("mysql://x"), db::Error);
    EXPECT_THROW(db::connect("sqlite:"), db::Error);
    EXPECT_THROW(db::connect("sqlite:x.db?busy_timeout=soon"), db::Error);
}

TEST(SqliteConnect, LockedFileGivesBusyErrorAfterTimeout) {
    testing_support::TempDir dir;
    std::string url = "sqlite:" + (dir / "l.db").string() + "?busy_timeout=50";
    auto a = db::connect(url);
    auto b = db::connect(url);
    a->execute("CREATE TABLE t (x INTEGER)");
    a->begin();
    a->execute("INSERT INTO t VALUES (1)");
    try {
        b->begin();
        FAIL() << "the file is locked by the other connection";
    } catch (const db::Error& e) {
        EXPECT_EQ(e.code() & 0xFF, SQLITE_BUSY);
        EXPECT_NE(std::string(e.what()).find("locked"), std::string::npos);
    }
    a->commit();
    b->begin();
    b->execute("INSERT INTO t VALUES (2)");
    b->commit();
    EXPECT_EQ(a->query_all("SELECT count(*) FROM t").rows[0][0], db::Value(2));
}

TEST(PostgresConnect, RefusedServerIsAnError) {
    try {
        db::connect("postgresql://nobody@127.0.0.1:1/none?connect_timeout=2");
        FAIL() << "nothing listens on port 1";
    } catch (const db::Error& e) {
        EXPECT_NE(std::string(e.what()).find("cannot connect"), std::string::npos);
    }
}

TEST(Masking, EveryFormOfPasswordBecomesStars) {
    EXPECT_EQ(db::masked("postgresql://me:pw@h:5432/hr"), "postgresql://me:***@h:5432/hr");
    // A password holding '@' or '/' is hidden whole, up to the '@' before the host.
    EXPECT_EQ(db::masked("postgresql://me:p@ss@h/hr"), "postgresql://me:***@h/hr");
    EXPECT_EQ(db::masked("postgresql://me:a/b@c@h:5432"), "postgresql://me:***@h:5432");
    EXPECT_EQ(db::masked("postgresql://me@h:5432/hr?password=pw&sslmode=require"),
              "postgresql://me@h:5432/hr?password=***&sslmode=require");
    EXPECT_EQ(db::masked("Provider=PostgreSQL;Database=hr;PWD=pw;Password=\"a;b\";Port=5"),
              "Provider=PostgreSQL;Database=hr;PWD=***;Password=***;Port=5");
    for (const char* plain : {"postgresql://me@h:5432/hr", "sqlite:/tmp/a@b:c.db"})
        EXPECT_EQ(db::masked(plain), plain);
}

TEST(Masking, MaskingAMaskedTextChangesNothing) {
    for (const char* text :
         {"postgresql://me:p@ss@h/hr", "postgresql://me:pw@h/hr?password='x;y",
          "Provider=PostgreSQL;Password=a@b;Host=c:d@e/f",
          // Masking the key took away the '@' that the URL's password ended at.
          "postgresql://po;Password=stgres:pw@vider=SQLite;Data127.0.0.1:54329/postpo0.1;"
          "Port=5432;Database=hr;Usestgres?optiogres?options=-cs=stgres:pw@127.0earch_path%3Dx"}) {
        const std::string once = db::masked(text);
        EXPECT_EQ(db::masked(once), once) << text;
        EXPECT_EQ(once.find("pw"), std::string::npos) << once;
    }
}

// A server that accepts the connection and never answers is given up on: after the URL's
// connect_timeout, or after the default wait when the URL sets none.
TEST(PostgresConnect, AServerThatNeverAnswersIsGivenUpOn) {
    testing_support::SilentServer silent;
    const std::string url =
        "postgresql://nobody@127.0.0.1:" + std::to_string(silent.port()) + "/none";
    for (const std::string& attempt : {url + "?connect_timeout=2", url}) {
        try {
            db::connect(attempt);
            ADD_FAILURE() << "the server never answers";
        } catch (const db::Error& e) {
            EXPECT_EQ(e.sqlstate(), "08001");
            EXPECT_NE(std::string(e.what()).find("timeout expired"), std::string::npos)
                << attempt << ": " << e.what();
        }
    }
}

// libpq would take "cret@127.0.0.1" for the host name and say so in its message.
TEST(PostgresConnect, APasswordWithARawAtIsRefusedBeforeItCanShow) {
    try {
        db::connect("postgresql://me:s3@cret@127.0.0.1:1/x?connect_timeout=2");
        FAIL() << "the URL cannot be read as meant";
    } catch (const db::Error& e) {
        EXPECT_STREQ(e.what(),
                     "cannot connect to PostgreSQL: the user name or password in "
                     "postgresql://me:***@127.0.0.1:1/x?connect_timeout=2 holds an '@'; write it "
                     "as %40, or keep the password in ~/.pgpass");
    }
    // An '@' after the host is no part of the user information: nothing listens on port 1.
    try {
        db::connect("postgresql://me@127.0.0.1:1/x?application_name=a@b");
        FAIL() << "nothing listens on port 1";
    } catch (const db::Error& e) {
        EXPECT_NE(std::string(e.what()).find("refused"), std::string::npos) << e.what();
    }
}

TEST(PostgresPlaceholders, NumbersOnlyOutsideQuotesAndComments) {
    EXPECT_EQ(db::sql::number_questions("select ? , '?', \"a?\" -- ?\n, ?"),
              "select $1 , '?', \"a?\" -- ?\n, $2");
    EXPECT_EQ(db::sql::number_questions("x = 'it''s ?' and y = ?"), "x = 'it''s ?' and y = $1");
}

TEST(DateTimeParse, AcceptsRealDatesOnly) {
    EXPECT_EQ(db::DateTime::parse("2026-02-28"), (db::DateTime{2026, 2, 28}));
    EXPECT_EQ(db::DateTime::parse("2024-02-29 23:59:59.123"),
              (db::DateTime{2024, 2, 29, 23, 59, 59}));
    EXPECT_FALSE(db::DateTime::parse("2026-02-29"));
    EXPECT_FALSE(db::DateTime::parse("2026-02-30"));
    EXPECT_FALSE(db::DateTime::parse("1900-02-29"));
    EXPECT_FALSE(db::DateTime::parse("2026-13-01"));
    EXPECT_FALSE(db::DateTime::parse("2026-1-01"));
    EXPECT_FALSE(db::DateTime::parse("2026-01-01 24:00"));
    EXPECT_FALSE(db::DateTime::parse("2026-01-01x"));
    EXPECT_EQ(db::DateTime::parse("2000-01-02T03:04")->to_string(), "2000-01-02 03:04:00");
}

}  // namespace
