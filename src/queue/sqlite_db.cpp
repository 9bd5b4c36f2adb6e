#include "queue/sqlite_db.h"

#include <sqlite3.h>

#include "utils/paths.h"

namespace vellora::queue {

namespace {

[[noreturn]] void fail(sqlite3* db, const std::string& step) {
    throw DatabaseError(step + " : " + (db ? sqlite3_errmsg(db) : "mémoire insuffisante"));
}

}  // namespace

Database::Database(const std::filesystem::path& file) {
    const std::string name = path_to_utf8(file);
    // FULLMUTEX makes SQLite serialize calls on this connection; it does not keep one thread's
    // statements out of a transaction another thread has open on it.
    const int rc = sqlite3_open_v2(name.c_str(), &db_,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite can give a handle even when opening fails. Its message is copied before the
        // close, and the close is done here because the destructor does not run when a constructor
        // throws.
        const std::string message = db_ ? sqlite3_errmsg(db_) : "mémoire insuffisante";
        sqlite3_close(db_);
        db_ = nullptr;
        throw DatabaseError("ouverture de la base " + name + " : " + message);
    }
    // A writer that finds the file busy (another process on the same data
    // folder) waits a little instead of failing at once.
    sqlite3_busy_timeout(db_, 5000);
}

Database::~Database() { sqlite3_close(db_); }

void Database::execute(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        // The error text is allocated by sqlite3_exec, so it is copied and then freed before the
        // throw.
        const std::string text = message ? message : sqlite3_errmsg(db_);
        sqlite3_free(message);
        throw DatabaseError(std::string("requête SQL refusée : ") + text);
    }
}

int Database::changes() const { return sqlite3_changes(db_); }

Statement::Statement(const Database& db, const char* sql) : db_(db) {
    // On failure SQLite leaves stmt_ null, so nothing is left to finalize.
    if (sqlite3_prepare_v2(db.handle(), sql, -1, &stmt_, nullptr) != SQLITE_OK) {
        fail(db.handle(), "préparation d'une requête SQL");
    }
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

Statement& Statement::bind(int index, std::int64_t value) {
    if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) fail(db_.handle(), "paramètre SQL");
    return *this;
}

Statement& Statement::bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's view need not live until
    // step().
    if (sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) != SQLITE_OK) {
        fail(db_.handle(), "paramètre SQL");
    }
    return *this;
}

Statement& Statement::bind_blob(int index, std::string_view bytes) {
    // A zero-length blob from a null pointer would read as SQL NULL.
    static const char empty = 0;
    const void* data = bytes.empty() ? &empty : bytes.data();
    if (sqlite3_bind_blob64(stmt_, index, data, bytes.size(), SQLITE_TRANSIENT) != SQLITE_OK) {
        fail(db_.handle(), "paramètre SQL");
    }
    return *this;
}

Statement& Statement::bind_null(int index) {
    if (sqlite3_bind_null(stmt_, index) != SQLITE_OK) fail(db_.handle(), "paramètre SQL");
    return *this;
}

Statement& Statement::bind(int index, const std::optional<std::string>& text) {
    // An empty string is still bound as text; only nullopt becomes NULL.
    return text ? bind(index, std::string_view(*text)) : bind_null(index);
}

bool Statement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    fail(db_.handle(), "exécution d'une requête SQL");
}

void Statement::run() {
    while (step()) {
    }
}

std::int64_t Statement::integer(int column) const { return sqlite3_column_int64(stmt_, column); }

std::string Statement::text(int column) const {
    const auto* data = sqlite3_column_text(stmt_, column);
    return data ? std::string(reinterpret_cast<const char*>(data),
                              static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
                : std::string();
}

std::optional<std::string> Statement::optional_text(int column) const {
    if (sqlite3_column_type(stmt_, column) == SQLITE_NULL) return std::nullopt;
    return text(column);
}

std::string Statement::blob(int column) const {
    const void* data = sqlite3_column_blob(stmt_, column);
    const int size = sqlite3_column_bytes(stmt_, column);
    return data ? std::string(static_cast<const char*>(data), static_cast<std::size_t>(size)) : std::string();
}

// IMMEDIATE takes the write lock at once, so no other connection can change what is read here
// before the commit.
Transaction::Transaction(Database& db) : db_(db) { db_.execute("BEGIN IMMEDIATE"); }

Transaction::~Transaction() {
    if (!open_) return;
    try {
        db_.execute("ROLLBACK");
    } catch (...) {
        // SQLite has already rolled back when the failure ended the transaction.
    }
}

void Transaction::commit() {
    db_.execute("COMMIT");
    // Reached only when COMMIT succeeded; if it throws, open_ stays true and the destructor tries
    // a rollback.
    open_ = false;
}

}  // namespace vellora::queue
