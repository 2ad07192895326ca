#include "platform/db/connection.h"

#include <algorithm>
#include <cctype>

#include "platform/db/postgres/pg_connection.h"
#include "platform/db/sqlite/sqlite_connection.h"

namespace db {

void Connection::savepoint(std::string_view name) {
    execute("SAVEPOINT " + std::string(name));
}
void Connection::release(std::string_view name) {
    execute("RELEASE SAVEPOINT " + std::string(name));
}
void Connection::rollback_to(std::string_view name) {
    execute("ROLLBACK TO SAVEPOINT " + std::string(name));
}

Unit::Unit(Connection& conn) : conn_(conn), own_transaction_(!conn.in_transaction()) {
    if (own_transaction_)
        conn_.begin();
    else
        conn_.savepoint("tarvo_unit");
    ++conn_.units_;
}

Unit::~Unit() {
    undo();
}

void Unit::close() {
    if (!open_) return;
    open_ = false;
    --conn_.units_;
}

void Unit::keep() {
    if (!open_) return;
    if (!own_transaction_) conn_.release("tarvo_unit");
    close();
}

void all_or_nothing(Connection& conn, const std::function<void()>& work) {
    Unit unit(conn);
    work();
    if (unit.began_transaction()) conn.commit();  // a failed commit is undone by the unit
    unit.keep();
}

void Unit::undo() {
    if (!open_) return;
    close();
    try {
        if (own_transaction_) {
            conn_.rollback();
        } else {
            conn_.rollback_to("tarvo_unit");
            conn_.release("tarvo_unit");
        }
    } catch (const Error&) {
        // The error that ended the unit is the one worth reporting.
    }
}

void Connection::set_role_password(const std::string&, const std::string&) {
    throw Error(-1, "", "this database has no roles that log in");
}

int Connection::read_blob(std::string_view sql, const Params& params, std::optional<Bytes>& blob) {
    auto cursor = query(sql, params);
    if (!cursor->next()) return 0;
    if (cursor->column_count() == 0) throw Error(-1, "", "查询没有返回列");
    std::optional<Bytes> got;
    const ValueView v = cursor->view(0);
    if (v.kind == ValueView::Kind::text || v.kind == ValueView::Kind::bytes) {
        got.emplace(v.data.begin(), v.data.end());
    } else if (v.kind != ValueView::Kind::null) {
        const std::string text = v.to_value().to_string();
        got.emplace(text.begin(), text.end());
    }
    if (cursor->next()) return 2;
    blob = std::move(got);
    return 1;
}

Result Connection::query_all(std::string_view sql, const Params& params) {
    auto cursor = query(sql, params);
    Result result;
    std::size_t n = cursor->column_count();
    result.columns.reserve(n);
    for (std::size_t c = 0; c < n; ++c) result.columns.push_back(cursor->column_name(c));
    while (cursor->next()) {
        std::vector<Value> row;
        row.reserve(n);
        for (std::size_t c = 0; c < n; ++c) row.push_back(cursor->value(c));
        result.rows.push_back(std::move(row));
    }
    return result;
}

std::unique_ptr<Connection> connect(std::string_view url) {
    return connect(url, "");
}

std::unique_ptr<Connection> connect(std::string_view url, const std::string& password) {
    if (url.starts_with("sqlite:")) return open_sqlite(url.substr(7));
    if (url.starts_with("postgresql://") || url.starts_with("postgres://"))
        return open_postgres(url, password);
    throw Error(-1, "",
                "unknown database URL (expected sqlite:PATH or postgresql://...): " + masked(url));
}

std::string existing_only(std::string_view url) {
    if (!url.starts_with("sqlite:") || url == "sqlite::memory:") return std::string(url);
    const std::string_view query = url.substr(std::min(url.find('?'), url.size()));
    if (query.find("mode=") != std::string_view::npos) return std::string(url);
    return std::string(url) + (query.empty() ? "?" : "&") + "mode=rw";
}

namespace {

// password=... and pwd=... (any case) in a URL's query or a key=value list: the value, up to
// the next ';' or '&' (a quoted value to its closing quote and on to the next ';').
void mask_password_keys(std::string& out) {
    std::string lower = out;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* key : {"password=", "pwd="}) {
        for (auto at = lower.find(key); at != std::string::npos; at = lower.find(key, at + 1)) {
            if (at > 0 && std::isalnum(static_cast<unsigned char>(lower[at - 1]))) continue;
            const auto start = at + std::string_view(key).size();
            auto from = start;
            if (from < out.size() && (out[from] == '"' || out[from] == '\'')) {
                const auto close = out.find(out[from], from + 1);
                from = close == std::string::npos ? out.size() : close;
            }
            const auto end = std::min(out.find_first_of(";&", from), out.size());
            out.replace(start, end - start, "***");
            lower.replace(start, end - start, "***");
        }
    }
}

// scheme://user:password@host/...: a password may hold '@' and '/' of its own, so the user
// information runs to the last '@' before the path (the first '/' after an '@'). A URL with
// an '@' only in its path or query may lose more than a password: better than showing one.
void mask_url_password(std::string& out) {
    const auto scheme = out.find("://");
    if (scheme == std::string::npos) return;
    const auto first_at = out.find('@', scheme + 3);
    if (first_at == std::string::npos) return;
    const auto host_end = std::min(out.find('/', first_at), out.size());
    const auto at = out.rfind('@', host_end - 1);
    const auto colon = out.find(':', scheme + 3);
    if (colon < at) out.replace(colon + 1, at - colon - 1, "***");
}

}  // namespace

std::string masked(std::string_view url) {
    std::string out(url);
    // The keys first: masking one of them can take away an '@' that the URL's user
    // information would otherwise end at, and masking twice must change nothing.
    mask_password_keys(out);
    mask_url_password(out);
    return out;
}

}  // namespace db
