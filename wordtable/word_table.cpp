// A word table opened, read, written and replaced through the library, and
// the messages that say why it could not be.
#include "word_table.h"

#include "code_page_file.h"
#include "quoted.h"
#include "records.h"
#include "warning.h"
#include "word_table_shape.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <new>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wordtable {

namespace {

std::string reason(int error) { return std::strerror(error); }

TableError system_error(const std::string &path, const std::string &doing) {
    const int error = errno;
    return TableError(path + ": " + doing + ": " + reason(error), error);
}

bool denied(int error) { return error == EACCES || error == EPERM || error == EROFS; }

// The command that makes the starter table at `path`, quoted for a shell
// where it is not the default one.
std::string making_command(const std::string &path) {
    std::string command = "words new --starter";
    if (path == default_table) return command;
    command += " '";
    for (const char c : path) command += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return command + "'";
}

// A table that is not there, said as the trainer says it.
TableError missing_error(const std::string &path) {
    return TableError(path + ": " + reason(ENOENT) + " (make one with: " + making_command(path) + ")", ENOENT);
}

// Why `d` could not be opened as a table (errno as the open left it).
TableError open_error(const std::string &path, const DBF &d) {
    const int error = errno;
    if (error == EINVAL && db_open_reason(&d) != nullptr)
        return TableError{path + ": cannot open as a table: not a dBASE III table (" + db_open_reason(&d) + ")"};
    if (error == ENOENT) return missing_error(path);
    return TableError(path + ": cannot open as a table: " + reason(error), error);
}

// Says that `path` may be read but not written, when that is why an open
// for writing failed with `error`.
void refuse_if_only_readable(const std::string &path, int error) {
    if (!denied(error)) return;
    DBF readable{};
    if (db_open_read(path.c_str(), &readable) == nullptr) return;
    db_close(&readable);  // only read
    throw TableError{path + ": may not be written (" + reason(error) + ")"};
}

std::string user_name(uint32_t uid) {
    const passwd *user = getpwuid(uid);
    return user != nullptr ? user->pw_name : std::to_string(uid);
}

std::string group_name(uint32_t gid) {
    const group *g = getgrgid(gid);
    return g != nullptr ? g->gr_name : std::to_string(gid);
}

// What cannot be kept of `path` on its copy, and who could replace it.
TableError unkept_error(const std::string &path, const DBF_UNKEPT &unkept) {
    const std::string cannot = path + ": cannot keep its ";
    switch (unkept.what) {
    case DBF_KEPT_NOT_OWNER:
        return TableError{cannot + "owner " + user_name(unkept.owner) + ": only root or " + user_name(unkept.owner) +
                          " can replace it"};
    case DBF_KEPT_NOT_GROUP:
        return TableError{cannot + "group " + group_name(unkept.group) + ": only root or a member of " +
                          group_name(unkept.group) + " can replace it"};
    case DBF_KEPT_NOT_MODE: {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", unkept.mode);
        return TableError{cannot + "permissions " + mode + ": only root can replace it"};
    }
    case DBF_KEPT_NOT_ATTRIBUTE:
        if (std::strcmp(unkept.attribute, "system.posix_acl_access") == 0)
            return TableError{cannot + "ACL: " + reason(unkept.error)};
        return TableError{cannot + "attribute " + unkept.attribute + ": " + reason(unkept.error)};
    case DBF_KEPT_ALL: break;
    }
    return TableError{path + ": cannot replace: " + reason(EPERM)};
}

// Says that the folder of `path` may not be written, when that is why its
// replacement (a new copy made beside it) failed with `error`.
void refuse_if_folder_unwritable(const std::string &path, int error) {
    if (!denied(error)) return;
    const std::string folder = std::filesystem::path(path).parent_path().empty() ? "." : std::filesystem::path(path).parent_path().string();
    if (faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) == 0) return;
    throw TableError{path + ": its folder " + folder + " may not be written, which replacing the table needs (" +
                     reason(error) + ")"};
}

// Why a replacement of `path` could not begin.
TableError begin_error(const std::string &path, const DBF &copy, const DBF_UNKEPT &unkept) {
    const int error = errno;
    if (error == EBUSY) return TableError(path + ": open in another program (the trainer?): close it and try again", EBUSY);
    if (error == EPERM && unkept.what != DBF_KEPT_ALL) return unkept_error(path, unkept);
    refuse_if_folder_unwritable(path, error);
    refuse_if_only_readable(path, error);
    if (error == ENOENT) return missing_error(path);
    if (error == EINVAL) {
        errno = error;
        return open_error(path, copy);
    }
    return TableError(path + ": cannot write: " + reason(error), error);
}

// How long a replacement waits for a table another program has open: 30
// seconds, or the seconds WORDS_LOCK_WAIT gives; the message after one.
DBF_WAIT lock_wait() {
    constexpr double default_seconds = 30;
    constexpr double most_seconds = 24 * 3600;
    double seconds = default_seconds;
    if (const char *given = std::getenv(lock_wait_variable); given != nullptr) {
        char *end = nullptr;
        seconds = std::strtod(given, &end);
        if (end == given || *end != '\0' || !(seconds >= 0 && seconds <= most_seconds))
            throw TableError{std::string(lock_wait_variable) + "=" + quoted(given) +
                             ": not a number of seconds from 0 to 86400"};
    }
    // Called from inside the library, which lets no exception through.
    const auto say_waiting = [](const char *name, void *) {
        try {
            notify(std::string(name) + " is locked by another program; waiting...");
        } catch (const std::bad_alloc &) {
            // No room for the message: the wait goes on, and its end says what it was for.
        }
    };
    return DBF_WAIT{static_cast<int32_t>(seconds * 1000), 1000, say_waiting, nullptr};
}

}  // namespace

bool exists(const std::string &path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return false;
    return !S_ISLNK(st.st_mode) || stat(path.c_str(), &st) == 0 || errno != ENOENT;
}

void require_word_fields(const Table &table) {
    if (table.field_count() < 2 || table.field_type(0) != 'C' || table.field_type(1) != 'C')
        throw TableError{table.path() + ": not a word table: its first two fields must be character (\"C\") fields"};
}

void require_writable(const Table &table) {
    if (const auto why = table.unwritable_reason()) throw TableError{table.path() + ": " + *why};
}

Table::Table(std::string path, DBF *d) : path_(std::move(path)), d_(d), open_(false) { load_fields(); }

void Table::load_fields() {
    fields_.resize(db_fcount(d_));
    for (size_t f = 0; f < fields_.size(); ++f) db_field(d_, static_cast<int16_t>(f), &fields_[f]);
}

Table::Table(const std::string &path, Access access)
    : path_(path), own_(std::make_unique<DBF>()), d_(own_.get()), open_(false) {
    errno = 0;
    const bool opened = (access == Access::read ? db_open_read(path.c_str(), d_) : db_open(path.c_str(), d_)) != nullptr;
    if (!opened) {
        const int error = errno;
        if (access == Access::write) refuse_if_only_readable(path, error);
        errno = error;
        throw open_error(path, *d_);
    }
    open_ = true;
    load_fields();
}

Table::~Table() {
    if (open_) db_close(d_);  // a table only read, or a path that failed already: close() reports
}

std::string Table::field_name(uint16_t field) const { return fields_.at(field).name; }

char Table::field_type(uint16_t field) const { return fields_.at(field).type; }

int Table::field_width(uint16_t field) const { return fields_.at(field).width; }

DBF_LAYOUT Table::layout() const {
    DBF_LAYOUT layout{};
    if (db_layout(d_, &layout) != 0) throw system_error(path_, "cannot read");
    return layout;
}

std::string Table::bytes(int64_t offset, int64_t size) const {
    std::string held(static_cast<size_t>(size), '\0');
    const int64_t got = db_read_bytes(d_, offset, held.data(), size);
    if (got < 0) throw system_error(path_, "cannot read");
    held.resize(static_cast<size_t>(got));
    return held;
}

std::optional<std::string> Table::unwritable_reason() const {
    if (db_writable(d_) == 1 || errno == EBADF) return std::nullopt;  // a table only read says so when it is written
    if (db_stored_width(d_) != db_record_width(d_))
        return "the header stores a record width of " + std::to_string(db_stored_width(d_)) + " bytes, its fields make " +
               std::to_string(db_record_width(d_)) + ": other tools place its records by the stored width, so the "
               "library does not write it";
    return "its records would begin inside the header or the descriptors, so the library does not write it";
}

std::string Table::date() const {
    uint8_t ymd[3];
    db_date(d_, ymd);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", 1900 + ymd[0], ymd[1], ymd[2]);
    return text;
}

void Table::read_records(int32_t first, int32_t last, const Piece &take) const {
    for_each_piece(
        d_, first, last,
        [&](int32_t at, int32_t count, std::string_view records) { return take(at, records.data(), count); },
        [&](int32_t failed, int error) {
            throw TableError{path_ + ": cannot read record " + std::to_string(failed) + ": " + reason(error), error};
        });
}

std::string_view Table::text(const char *record, uint16_t field) const {
    const auto number = static_cast<int16_t>(field);
    if (fields_[field].type == 'L') {
        char truth[2];
        return db_field_text(d_, record, number, truth, sizeof truth) == 1 && truth[0] == 'T' ? "T" : "F";
    }
    // Any other field's text is the leading part of its bytes (none for a
    // memo): measured by the library, seen where it lies.
    const int32_t size = db_field_text(d_, record, number, nullptr, 0);
    return field_bytes(record, field).substr(0, static_cast<size_t>(std::max(size, 0)));
}

void Table::set_language(uint8_t driver) {
    if (db_set_language(d_, driver) != 0) throw system_error(path_, "cannot write");
}

void Table::store(int32_t record, std::span<const std::pair<uint16_t, std::string>> texts) {
    if (db_goto(d_, record) < 0) throw system_error(path_, "cannot read record " + std::to_string(record));
    for (const auto &[field, text] : texts)
        if (db_store(d_, static_cast<int16_t>(field), text.c_str()) != 0)
            throw system_error(path_, "cannot write record " + std::to_string(record));
}

void Table::write_records(int32_t first, const char *records, int32_t count) {
    if (db_write_records(d_, first, count, records) != count)
        throw system_error(path_, "cannot write record " + std::to_string(first));
}

void Table::append(const std::vector<const char *> &texts, uint16_t per_record) {
    const auto records = static_cast<int32_t>(texts.size() / per_record);
    if (db_append_records(d_, texts.data(), records, per_record) != 0) throw system_error(path_, "cannot write");
}

void Table::truncate(int32_t count, bool mark) {
    if (db_truncate(d_, count, mark ? 1 : 0) != 0) throw system_error(path_, "cannot write");
}

void Table::close() {
    open_ = false;
    if (db_close(d_) != 0) throw system_error(path_, "cannot write");
}

Replacement::Replacement(const std::string &path, Waiting waiting) : path_(path) {
    DBF_UNKEPT unkept{};
    DBF_WAIT wait = lock_wait();  // a bad WORDS_LOCK_WAIT is refused whether a wait comes or not
    if (waiting == Waiting::not_at_all) wait.limit_ms = 0;
    replacement_ = db_begin_replace_waiting(path.c_str(), &copy_, &unkept, &wait);
    if (replacement_ == nullptr) throw begin_error(path, copy_, unkept);
    table_.reset(new Table(path, &copy_));
}

Replacement::Replacement(const std::string &path, Reshape reshape, Waiting waiting) : path_(path) {
    DBF_UNKEPT unkept{};
    DBF_WAIT wait = lock_wait();
    if (waiting == Waiting::not_at_all) wait.limit_ms = 0;
    errno = 0;
    replacement_ = db_begin_reshape(path.c_str(), reshape.layout.data(), static_cast<uint16_t>(reshape.layout.size()), &copy_, &old_,
                                    &unkept, &wait);
    if (replacement_ == nullptr) throw begin_error(path, copy_, unkept);
    table_.reset(new Table(path, &copy_));
    old_table_.reset(new Table(path, &old_));
    old_table_->open_ = true;  // closed by the Table, not by the replacement
}

Replacement::Replacement(const std::string &path, std::span<const DBF_FIELD> fields) : path_(path) {
    replacement_ = db_begin_create(path.c_str(), fields.data(), static_cast<uint16_t>(fields.size()), &copy_);
    if (replacement_ == nullptr) throw system_error(path, "cannot create the table");
    table_.reset(new Table(path, &copy_));
}

Replacement::~Replacement() {
    // A replacement never committed leaves the table as it was; a copy that
    // cannot be removed is named in words(1) and harmless.
    if (replacement_ != nullptr) static_cast<void>(db_abort_replace(replacement_));
}

void Replacement::set_code_page(const std::string &contents, std::string if_left) {
    DBF_UNKEPT unkept{};
    if (db_set_code_page(replacement_, contents.data(), contents.size(), &unkept) != 0) {
        const std::string cpg = code_page_file_path(path_);
        if (errno == EPERM && unkept.what != DBF_KEPT_ALL) throw unkept_error(cpg, unkept);
        throw system_error(cpg, "cannot write");
    }
    if_code_page_left_ = std::move(if_left);
}

bool Replacement::commit() {
    DBF_REPLACEMENT *replacement = replacement_;
    replacement_ = nullptr;  // freed by the commit, whatever it gives
    const int16_t result = db_commit_replace(replacement);
    if (result < 0) throw system_error(path_, errno == EEXIST ? "cannot create the table" : "cannot write");
    if (result == 0) return true;
    if (result == 2) {
        warn(path_ + ": the change is made, but " + code_page_file_path(path_) + " could not be replaced (" +
             reason(errno) + "): " + if_code_page_left_);
        return false;
    }
    warn(path_ + ": the change is made, but its folder could not be flushed to the disk (" +
             reason(errno) + "): a crash of the system may still undo it");
    return false;
}

}  // namespace wordtable
