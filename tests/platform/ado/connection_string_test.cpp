#include <gtest/gtest.h>

#include "platform/ado/connection_string.h"

using ado::ConnectionStringError;
using ado::database_url;

namespace {

TEST(ConnectionString, SqliteDataSource) {
    EXPECT_EQ(database_url("Provider=SQLite;Data Source=/tmp/x.db"), "sqlite:/tmp/x.db");
    EXPECT_EQ(database_url(" provider = sqlite ; data source = \"/tmp/a;b.db\" ;"),
              "sqlite:/tmp/a;b.db");
}

TEST(ConnectionString, PostgresKeysBecomeAUrl) {
    EXPECT_EQ(database_url("Provider=PostgreSQL;Host=127.0.0.1;Port=5433;Database=hr;"
                           "User ID=app;Password=p@ss word"),
              "postgresql://app:p%40ss%20word@127.0.0.1:5433/hr");
    EXPECT_EQ(database_url("Provider=PostgreSQL;Database=hr;Options=-csearch_path=s1"),
              "postgresql://localhost/hr?options=-csearch_path%3Ds1");
    // The user and password given to Open win over those of the string.
    EXPECT_EQ(database_url("Provider=PostgreSQL;Host=h;Database=d;User ID=a;Password=b", "u", "p"),
              "postgresql://u:p@h/d");
}

TEST(ConnectionString, ConnectTimeoutBecomesTheUrlsConnectTimeout) {
    EXPECT_EQ(database_url("Provider=PostgreSQL;Database=hr;Connect Timeout=5;SSL Mode=require"),
              "postgresql://localhost/hr?sslmode=require&connect_timeout=5");
    EXPECT_THROW(database_url("Provider=PostgreSQL;Database=hr;Connect Timeout=5s"),
                 ConnectionStringError);
}

TEST(ConnectionString, UrlsPassThrough) {
    EXPECT_EQ(database_url("sqlite::memory:"), "sqlite::memory:");
    EXPECT_EQ(database_url("postgresql://u@h/d"), "postgresql://u@h/d");
}

TEST(ConnectionString, MistakesAreNamed) {
    EXPECT_THROW(database_url("Provider=Oracle;Data Source=x"), ConnectionStringError);
    EXPECT_THROW(database_url("Data Source=x"), ConnectionStringError);
    EXPECT_THROW(database_url("Provider=SQLite"), ConnectionStringError);
    EXPECT_THROW(database_url("Provider=SQLite;Data Source=x;Colour=blue"), ConnectionStringError);
    EXPECT_THROW(database_url("Provider=PostgreSQL;Host=h"), ConnectionStringError);
    EXPECT_THROW(database_url("Provider=PostgreSQL;Database=d;Port=54x"), ConnectionStringError);
    EXPECT_THROW(database_url("Provider=SQLite;Data Source='open"), ConnectionStringError);
    try {
        database_url("Provider=SQLite;Data Source=x;Colour=blue");
    } catch (const ConnectionStringError& e) {
        EXPECT_STREQ(e.what(), "unknown connection string key: colour");
    }
}

}  // namespace
