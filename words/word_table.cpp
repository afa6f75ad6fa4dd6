#include "word_table.h"

#include "messages.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace words {

const std::vector<DBF_FIELD> word_fields{{"WORD", 'C', 24, 0}, {"MEANING", 'C', 24, 0}};

namespace {

std::string reason(int error) { return std::strerror(error); }

// To be called straight after the failing call, since the message takes its cause from errno.
TableError system_error(const std::string &path, const std::string &doing) {
    return TableError{path + ": " + doing + ": " + reason(errno)};
}

std::unique_ptr<DBF> fresh_handle() {
    auto d = std::make_unique<DBF>();
    std::memset(d.get(), 0, sizeof(DBF));
    d->handle = -1;
    return d;
}

// A name for a file beside `target` that no file has yet, the file made
// (empty, private) so that no one else takes the name.
std::string temporary_beside(const std::string &target) {
    const std::filesystem::path path(target);
    std::filesystem::path folder = path.parent_path();
    if (folder.empty()) folder = ".";
    std::string name = (folder / ("." + path.filename().string() + ".words-XXXXXX")).string();
    const int fd = mkstemp(name.data());
    if (fd < 0) throw system_error(folder.string(), "cannot make a file beside the table");
    if (close(fd) != 0) {
        const TableError error = system_error(name, "cannot close");
        unlink(name.c_str());
        throw error;
    }
    return name;
}

void write_all(int fd, const char *bytes, size_t size, const std::string &path) {
    while (size > 0) {
        const ssize_t written = write(fd, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) throw system_error(path, "cannot write");
        bytes += written;
        size -= static_cast<size_t>(written);
    }
}

// An open file, closed when it goes; close() says whether closing lost
// nothing, for a file that was written.
class File {
public:
    File(const std::string &path, int flags, const char *doing)
        : path_(path), fd_(open(path.c_str(), flags | O_CLOEXEC)) {
        if (fd_ < 0) throw system_error(path, doing);
    }
    ~File() {
        if (fd_ >= 0) ::close(fd_);  // only on a path that already failed, or read-only
    }
    File(const File &) = delete;
    File &operator=(const File &) = delete;
    int fd() const { return fd_; }
    void close() {
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) throw system_error(path_, "cannot write");
    }

private:
    std::string path_;
    int fd_;
};

// Copies the bytes of the file open on `from` (named `from_name`) into the
// existing file `to`, interpreting none.
void copy_bytes(int from, const std::string &from_name, const std::string &to) {
    File out(to, O_WRONLY | O_TRUNC, "cannot write");
    std::vector<char> buffer(1 << 20);
    for (off_t at = 0;;) {
        const ssize_t got = pread(from, buffer.data(), buffer.size(), at);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw system_error(from_name, "cannot read");
        if (got == 0) break;
        write_all(out.fd(), buffer.data(), static_cast<size_t>(got), to);
        at += got;
    }
    out.close();
}

// Makes a rename in `target`'s folder last: the folder's entry is on the disk.
void flush_folder_of(const std::string &target) {
    std::filesystem::path folder = std::filesystem::path(target).parent_path();
    if (folder.empty()) folder = ".";
    const File entries(folder.string(), O_RDONLY | O_DIRECTORY, "cannot open the folder");
    if (fsync(entries.fd()) != 0) throw system_error(folder.string(), "cannot flush the folder");
}

// The file a table's name leads to, so that a replacement through a
// symbolic link replaces the table and keeps the link.
std::string resolved(const std::string &path) {
    char *real = realpath(path.c_str(), nullptr);
    if (real == nullptr) throw system_error(path, "cannot open");
    std::string file = real;
    std::free(real);
    return file;
}

}  // namespace

int reporting_errors(const std::function<int()> &command) {
    try {
        return command();
    } catch (const TableError &e) {
        complain(e.message);
        return refused;
    }
}

Table::Table(std::string path, std::unique_ptr<DBF> d) : path_(std::move(path)), d_(std::move(d)) {}

Table::Table(const std::string &path) : path_(path), d_(fresh_handle()) {
    errno = 0;
    if (db_open(path.c_str(), d_.get()) == nullptr) {
        open_ = false;
        throw TableError{path + ": cannot open as a table: " +
                         (errno != 0 ? reason(errno) : std::string("not a table the library reads"))};
    }
}

Table::~Table() {
    if (open_) db_close(d_.get());  // a table only read, or a path that failed already: close() reports
}

std::unique_ptr<Table> Table::create(const std::string &path, const std::vector<DBF_FIELD> &fields) {
    auto d = fresh_handle();
    if (db_create(path.c_str(), fields.data(), static_cast<uint16_t>(fields.size()), d.get()) == nullptr)
        throw system_error(path, "cannot create the table");
    return std::unique_ptr<Table>(new Table(path, std::move(d)));
}

uint16_t Table::field_count() const { return db_fcount(d_.get()); }

std::string Table::field_name(uint16_t field) const {
    const char *name = d_->fields[field].name;
    return std::string(name, strnlen(name, sizeof d_->fields[field].name));
}

char Table::field_type(uint16_t field) const { return d_->fields[field].type; }

int Table::field_width(uint16_t field) const {
    const int end = field + 1 < field_count() ? d_->fields[field + 1].offset : d_->head.rec_size;
    return end - d_->fields[field].offset;
}

int64_t Table::file_size() const {
    struct stat st {};
    if (fstat(d_->handle, &st) != 0) throw system_error(path_, "cannot look at the file");
    return st.st_size;
}

std::string Table::unwritable_reason() const {
    if (db_writable(d_.get()) == 1) return "";
    if (d_->stored_size != d_->head.rec_size)
        return "the header stores a record width of " + std::to_string(d_->stored_size) + " bytes, its fields make " +
               std::to_string(d_->head.rec_size) + ": other tools place its records by the stored width, so the "
               "library does not write it";
    return "its records would begin inside the header or the descriptors, so the library does not write it";
}

void Table::go_to(int32_t n) {
    errno = 0;
    if (db_goto(d_.get(), n) < 0)
        throw TableError{path_ + ": cannot read record " + std::to_string(n) + ": " +
                         (errno != 0 ? reason(errno) : std::string("out of reach"))};
}

std::string Table::text(uint16_t field) const {
    std::string value = db_getd(d_.get(), static_cast<int16_t>(field));
    value.erase(value.find_last_not_of(' ') + 1);
    return value;
}

std::string Table::raw_record(int32_t n) {
    const int32_t counted = d_->head.last_rec;
    // The library reads only counted records: the count is raised for this
    // one read, in the handle alone, so that it reads the bytes there.
    d_->head.last_rec = std::max(counted, n);
    const int32_t placed = db_goto(d_.get(), n);
    const int error = errno;
    d_->head.last_rec = counted;
    errno = error;
    if (placed < 0) throw system_error(path_, "cannot read");
    return std::string(d_->record, static_cast<size_t>(record_width()));
}

char Table::byte_at(int64_t offset) {
    const int64_t into = offset - data_offset();
    return raw_record(static_cast<int32_t>(into / record_width() + 1))[static_cast<size_t>(into % record_width())];
}

void Table::hold_alone() {
    // An open through the library holds the file shared and waits while it
    // is held alone, so no program writes into it once it is replaced.
    if (flock(d_->handle, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK) return;
    throw TableError{path_ + ": open in another program (the trainer?): close it and try again"};
}

void Table::append(const std::vector<const char *> &texts, uint16_t per_record) {
    const auto records = static_cast<int32_t>(texts.size() / per_record);
    if (db_append_records(d_.get(), texts.data(), records, per_record) != 0) throw system_error(path_, "cannot write");
}

void Table::truncate(int32_t count, bool mark) {
    if (db_truncate(d_.get(), count, mark ? 1 : 0) != 0) throw system_error(path_, "cannot write");
}

void Table::flush() {
    if (db_flush(d_.get()) != 0) throw system_error(path_, "cannot write to the disk");
}

void Table::close() {
    open_ = false;
    if (db_close(d_.get()) != 0) throw system_error(path_, "cannot write");
}

Replacement::Replacement(const std::string &path) : target_(resolved(path)), over_existing_(true) {
    copy_from(path);
    try {
        table_ = std::make_unique<Table>(temporary_);
    } catch (...) {
        unlink(temporary_.c_str());
        throw;
    }
}

void Replacement::copy_from(const std::string &path) {
    // The file held alone is the one copied, whatever the name leads to by now.
    original_ = std::make_unique<Table>(path);
    original_->hold_alone();
    const int held = original_->get()->handle;
    struct stat st {};
    if (fstat(held, &st) != 0) throw system_error(path, "cannot open");
    mode_ = st.st_mode & 07777;
    owner_ = st.st_uid;
    group_ = st.st_gid;
    temporary_ = temporary_beside(target_);
    try {
        copy_bytes(held, path, temporary_);
    } catch (...) {
        unlink(temporary_.c_str());
        throw;
    }
}

Replacement::Replacement(const std::string &path, const std::vector<DBF_FIELD> &fields)
    : target_(path), temporary_(temporary_beside(path)), over_existing_(false) {
    // The library creates the table only where no file is.
    if (unlink(temporary_.c_str()) != 0) throw system_error(temporary_, "cannot remove");
    table_ = Table::create(temporary_, fields);
}

Replacement::~Replacement() {
    if (temporary_.empty()) return;
    table_.reset();
    unlink(temporary_.c_str());  // what never became the table
}

void Replacement::commit() {
    table_->flush();
    table_->close();
    if (over_existing_) {
        // Only the superuser can give a file away; anyone else owns the table already.
        if (geteuid() == 0 && chown(temporary_.c_str(), owner_, group_) != 0)
            throw system_error(temporary_, "cannot set the owner");
        if (chmod(temporary_.c_str(), mode_) != 0) throw system_error(temporary_, "cannot set the permissions");
        if (rename(temporary_.c_str(), target_.c_str()) != 0) throw system_error(target_, "cannot replace");
        original_.reset();  // only now may an open waiting for the table go on: it finds the copy
    } else {
        // A link never replaces a file: a table made meanwhile stays.
        if (link(temporary_.c_str(), target_.c_str()) != 0) throw system_error(target_, "cannot create");
        if (unlink(temporary_.c_str()) != 0) throw system_error(temporary_, "cannot remove");
    }
    temporary_.clear();
    flush_folder_of(target_);
}

}  // namespace words
