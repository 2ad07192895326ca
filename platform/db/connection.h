// One connection interface over the two databases (SQLite, PostgreSQL).
//
// Statements use '?' for every bound value on both backends; values are never pasted into
// SQL text. Text holding a zero character is refused (22021) before anything is sent. On
// PostgreSQL quoted text in statements is always read literally (standard_conforming_strings
// is kept on, whatever the server, database, role or URL set). Errors carry the database's own code
// and message and are thrown as db::Error.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/value.h"

namespace db {

enum class Backend { sqlite, postgresql };

class Error : public std::runtime_error {
  public:
    // `code`: SQLite's extended result code, or for PostgreSQL 0 with the server's
    // `sqlstate`. Failures found on this side have code -1: connecting ("08001", or "28P01"
    // for a password), a lost connection ("08006"), values refused before sending.
    Error(int code, std::string sqlstate, const std::string& message)
        : std::runtime_error(message), code_(code), sqlstate_(std::move(sqlstate)) {}

    int code() const { return code_; }
    const std::string& sqlstate() const { return sqlstate_; }

  private:
    int code_;
    std::string sqlstate_;
};

// The server wants a password that was not found (neither PGPASSWORD nor the password file
// had one), or refused the one it was given. It names the server and the user, so that the
// user can be asked, and remember_password() knows where the password belongs.
class PasswordNeeded : public Error {
  public:
    struct Login {
        std::string host, port, dbname, user;
    };
    PasswordNeeded(const std::string& message, Login login, bool refused)
        : Error(-1, "28P01", message), login_(std::move(login)), refused_(refused) {}

    const Login& login() const { return login_; }
    // True when a password was given (typed, or from the password file) and was wrong.
    bool refused() const { return refused_; }

  private:
    Login login_;
    bool refused_;
};

// A forward cursor over a query's rows. Starts before the first row.
class Cursor {
  public:
    virtual ~Cursor() = default;

    // Moves to the next row; false when there is none (the cursor stays at the end).
    virtual bool next() = 0;
    virtual std::size_t column_count() const = 0;
    virtual const std::string& column_name(std::size_t col) const = 0;
    // The value of a column in the current row, as the cursor holds it: text and bytes stay
    // valid until the next call to next(). Readers that keep values convert from this once.
    virtual ValueView view(std::size_t col) const = 0;
    // The value of a column in the current row, copied.
    Value value(std::size_t col) const { return view(col).to_value(); }
    // Fast path for callers that only need text: the column as text (null -> empty,
    // `null` set). The view stays valid until the next call to next().
    virtual std::string_view text(std::size_t col, bool* null = nullptr) const = 0;
    // The number of rows of the whole result when the cursor holds all of them already (a
    // query read whole), else nullopt.
    virtual std::optional<std::int64_t> row_count() const { return std::nullopt; }
};

// A fully read result.
struct Result {
    std::vector<std::string> columns;
    std::vector<std::vector<Value>> rows;
};

class Dialect;

class Connection {
  public:
    virtual ~Connection() = default;

    // Which database this is. Layers above ask the dialect what differs, not this.
    virtual Backend backend() const = 0;
    // What differs between the databases (dialect.h).
    virtual const Dialect& dialect() const = 0;

    // Runs a statement that returns no rows; returns the number of rows it changed.
    virtual std::int64_t execute(std::string_view sql, const Params& params = {}) = 0;
    // Runs a query and returns a cursor over its rows. The cursor must not outlive the
    // connection.
    virtual std::unique_ptr<Cursor> query(std::string_view sql, const Params& params = {}) = 0;
    // The same for a caller that takes every row at once: the database may hand them over
    // in one piece (PostgreSQL: one result in one round trip instead of a row at a time,
    // which is faster and holds every row until the cursor goes); the cursor then knows
    // their number (Cursor::row_count).
    virtual std::unique_ptr<Cursor> query_whole(std::string_view sql, const Params& params = {}) {
        return query(sql, params);
    }

    // A PostgreSQL connection lost to the server fails its statement with SQLSTATE 08006.
    // Outside a transaction the next statement connects again; a transaction lost with the
    // connection stays open in name only: every statement and commit() fail until
    // rollback(), and nothing is replayed.
    virtual void begin() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    virtual bool in_transaction() const = 0;

    // Savepoints let a caller undo part of an open transaction (names are plain words).
    virtual void savepoint(std::string_view name);
    virtual void release(std::string_view name);
    virtual void rollback_to(std::string_view name);

    // How many times the connection has sent the database something to do (statements,
    // savepoints, transaction commands) and waited for the answer; for measurements.
    virtual std::int64_t round_trips() const = 0;

    // Reads one byte block: the first column of the query's only row, as bytes (text as
    // its bytes, other values as their text, NULL as nullopt). Returns the number of rows
    // the query found: 0, 1, or 2 for more than one; `blob` is set only for 1. Besides the
    // block returned, at most one copy of it is held while it is read (PostgreSQL reads a
    // byte block column in pieces).
    virtual int read_blob(std::string_view sql, const Params& params, std::optional<Bytes>& blob);
    // Runs a query and reads every row.
    Result query_all(std::string_view sql, const Params& params = {});
    // Runs a script of several statements without parameters (DDL).
    virtual void execute_script(std::string_view sql) = 0;

    // The user the database knows this connection as: the role the PostgreSQL server
    // authenticated (session_user); for a SQLite file, the system account of this process.
    virtual std::string authenticated_user() = 0;
    // Where the data is, for people: "HOST:PORT/DATABASE" on a server, the file's path.
    virtual std::string location() const = 0;
    // Sets the password a server role logs in with. It travels hashed in the server's own
    // scheme (SCRAM-SHA-256 unless the server says otherwise), never as text the server
    // could log. SQLite has no roles: db::Error.
    virtual void set_role_password(const std::string& role, const std::string& password);

  protected:
    // Whether a Unit is open: its statements need no guard of their own.
    bool in_unit() const { return units_ > 0; }

  private:
    friend class Unit;
    int units_ = 0;
};

// The savepoint policy, in this one place. A failed statement never spoils an open
// transaction: on its own, a statement inside a transaction is guarded by the connection
// (PostgreSQL would refuse everything after a failure until the transaction ends; SQLite
// undoes just the statement). A unit of several statements that must all succeed or all be
// undone is a Unit: inside an open transaction one savepoint marks its start, outside one it
// begins a transaction of its own; while it is open its statements are not guarded one by
// one, since a failure undoes the whole unit anyway.
class Unit {
  public:
    explicit Unit(Connection& conn);  // throws db::Error when the unit cannot begin
    ~Unit();                          // undoes a unit neither kept nor undone
    Unit(const Unit&) = delete;
    Unit& operator=(const Unit&) = delete;

    // Whether the unit began the transaction it runs in (it was not inside one).
    bool began_transaction() const { return own_transaction_; }
    // Keeps what the unit did: the savepoint is released; a transaction the unit began stays
    // open for the caller to commit. Throws db::Error (the unit then stays open to undo).
    void keep();
    // Takes back what the unit did and leaves an open transaction as it was before the unit.
    // Errors are swallowed: the one that ended the unit is the one worth reporting.
    void undo();

  private:
    void close();

    Connection& conn_;
    bool own_transaction_ = false;
    bool open_ = true;
};

// Runs `work` as one Unit and commits the transaction the unit began: all of it is stored,
// or none of it when `work` (or the commit) throws.
void all_or_nothing(Connection& conn, const std::function<void()>& work);

// Opens a connection from a URL:
//   sqlite:PATH                 a database file (created when missing)
//   sqlite::memory:             a private in-memory database
//   sqlite:PATH?busy_timeout=MS how long to wait for a locked file (default 5000)
//   sqlite:PATH?mode=ro         open an existing file read-only; rw: existing, read-write
//   postgresql://... or postgres://...   libpq connection URL
// Throws db::Error when the database cannot be opened, db::PasswordNeeded when the server
// wants a password it was not given.
std::unique_ptr<Connection> connect(std::string_view url);
// The same with a password for a server that asks for one: it travels apart from the URL,
// so it never shows where the URL is shown. SQLite needs none.
std::unique_ptr<Connection> connect(std::string_view url, const std::string& password);

// Keeps a password where libpq looks for it: a line of the password file ($PGPASSFILE, else
// ~/.pgpass), created for the user alone (0600). A line for the same server, database and
// user is replaced. Throws db::Error when the file cannot be written.
void remember_password(const PasswordNeeded::Login& login, const std::string& password);

// `url` for opening a database that must exist already: a SQLite URL without a mode of its
// own gets mode=rw, so a mistyped path is an error instead of a new empty file. Other URLs
// come back unchanged.
std::string existing_only(std::string_view url);

// `url` (or an ADO-style connection string) with its password replaced by ***, for
// messages: postgresql://user:***@host/db (also for a password holding '@'),
// ...;Password=***;... Masking a masked text changes nothing.
std::string masked(std::string_view url);

}  // namespace db
