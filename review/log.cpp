// The review log on the table library: made whole beside its name and
// linked into place (db_begin_create, db_commit_replace), found again by
// its field names (db_field), read in large pieces of whole records
// (db_read_records), and written with db_append_records and db_flush: one
// answer at a time, so that a kill or a full disk costs at most the answer
// being written, or a batch in pieces with one flush. Every field of a
// record is read as the library decodes it (db_field_text).
#include "log.h"

#include "review_error.h"

#include "pair_index.h"
#include "records.h"
#include "text.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace review {

namespace {

// The fields of a log, in the order a log made here has them: those every
// log has, then those an older log may lack.
enum LogField : size_t {
    word_field, meaning_field, date_field, time_field, direction_field, right_field,
    grade_field, choices_field, ahead_field, log_field_count
};
constexpr size_t required_count = grade_field;

// A field of a log, and the least width that holds its values. A log made
// here has exactly these widths, but for WORD and MEANING.
struct Required {
    const char *name;
    char type;
    uint8_t width;
};
constexpr Required required_fields[log_field_count] = {
    {"WORD", 'C', 1},  {"MEANING", 'C', 1}, {"DATE", 'D', 8},  {"TIME", 'N', 5}, {"DIRECTION", 'C', 1},
    {"RIGHT", 'L', 1}, {"GRADE", 'N', 1},   {"CHOICES", 'N', 2}, {"AHEAD", 'L', 1},
};

// The bytes of the header of a log with just these fields: 32, a
// descriptor of 32 each, and the byte that ends them. A smaller file holds
// no answer.
constexpr off_t least_log_size = 32 + 32 * log_field_count + 1;

// Field `field` of the open table `d`, which has it.
DBF_FIELD_INFO field_info(DBF *d, uint16_t field) {
    DBF_FIELD_INFO info{};
    db_field(d, static_cast<int16_t>(field), &info);
    return info;
}

}  // namespace

// Where each field of a log is in an open log: its number, and the place
// and width of its bytes in a record; the number is the table's count of
// fields for one an older log lacks.
struct LogFields {
    std::array<bool, log_field_count> present;
    std::array<uint16_t, log_field_count> at;
    std::array<size_t, log_field_count> offset;
    std::array<size_t, log_field_count> width;
};

namespace {

// Finds each field of a log in the table `d` by its name, adding a text to
// `problems` for each that is missing or not of its kind.
LogFields locate_fields(DBF *d, std::vector<std::string> &problems) {
    LogFields fields{};
    const uint16_t count = db_fcount(d);
    for (size_t r = 0; r < log_field_count; ++r) {
        const Required &want = required_fields[r];
        uint16_t f = 0;
        DBF_FIELD_INFO info{};
        while (f < count && !text::same_ignoring_case((info = field_info(d, f)).name, want.name)) ++f;
        fields.present[r] = f < count;
        if (f == count && r >= required_count) {
            fields.at[r] = f;
            continue;
        }
        if (f == count)
            problems.push_back(std::string("no field ") + want.name);
        else if (info.type != want.type)
            problems.push_back(std::string("field ") + want.name + " is " + info.type + ", not " + want.type);
        else if (info.width < want.width)
            problems.push_back(std::string("field ") + want.name + " is " + std::to_string(info.width) +
                               " bytes wide, fewer than " + std::to_string(want.width));
        fields.at[r] = f;
        fields.offset[r] = static_cast<size_t>(info.offset);
        fields.width[r] = static_cast<size_t>(info.width);
    }
    return fields;
}

// The bytes field `which` holds in `record`, as a reason quotes them: up to
// a zero byte, the spaces that fill the field included, so that a person
// sees what is there (a blank DATE as eight spaces).
std::string_view stored_bytes(std::string_view record, const LogFields &fields, LogField which) {
    const std::string_view bytes = record.substr(fields.offset[which], fields.width[which]);
    return bytes.substr(0, bytes.find('\0'));
}

// Field `which` of a log's records as the library decodes it (db_field_text:
// cut at a zero byte, without the spaces at its end; a logical field as T or
// F), into the caller's buffer of the field's width and one byte more, which
// never cuts. A field the log lacks reads as blank.
std::string_view field_text(const DBF *d, const LogFields &fields, LogField which, const char *record, char *into) {
    if (!fields.present[which]) return {};
    const int32_t length = db_field_text(d, record, static_cast<int16_t>(fields.at[which]), into, fields.width[which] + 1);
    return {into, static_cast<size_t>(std::max(length, 0))};
}

// The text of a character or number field `which` (WORD, MEANING, TIME) in
// `record`, where it stands: the library gives such a field's text as its
// leading bytes, and measures it when asked for no copy (db_field_text with
// no buffer), so that an answer's texts need no copy of their own.
std::string_view text_in_place(const DBF *d, const LogFields &fields, LogField which, const char *record) {
    const int32_t length = db_field_text(d, record, static_cast<int16_t>(fields.at[which]), nullptr, 0);
    return {record + fields.offset[which], static_cast<size_t>(std::max(length, 0))};
}

// A stored value as a reason may show it: bytes outside printable ASCII as "?".
std::string shown(std::string_view value) {
    std::string out(value);
    for (char &c : out)
        if (c < 0x20 || c > 0x7E) c = '?';
    return "\"" + out + "\"";
}

[[noreturn]] void fail(const std::string &file, const char *what, int error) {
    throw ReviewError(file, std::string(what) + ": " + std::strerror(error), error);
}

// The second of the day that a TIME field holds: digits within spaces, 0 to
// 86399; none for anything else.
std::optional<int32_t> second_of(std::string_view field) {
    const std::string_view digits = text::trim_spaces(field);
    if (digits.empty() || digits.size() > 5) return std::nullopt;
    int32_t second = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        second = second * 10 + (c - '0');
    }
    if (second >= seconds_per_day) return std::nullopt;
    return second;
}

char direction_letter(Direction direction) {
    return direction == Direction::word_to_meaning ? 'W' : 'M';
}

std::optional<Direction> direction_of(std::string_view field) {
    const std::string_view letter = text::trim_spaces(field);
    if (letter == "W" || letter == "w") return Direction::word_to_meaning;
    if (letter == "M" || letter == "m") return Direction::meaning_to_word;
    return std::nullopt;
}

// A number field's whole number from `low` to `high`: digits within spaces;
// `blank` for spaces alone, none for anything else.
std::optional<uint8_t> number_of(std::string_view field, uint8_t low, uint8_t high, uint8_t blank) {
    const std::string_view digits = text::trim_spaces(field);
    if (digits.empty()) return blank;
    if (digits.size() > 2) return std::nullopt;
    int32_t number = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        number = number * 10 + (c - '0');
    }
    if (number < low || number > high) return std::nullopt;
    return static_cast<uint8_t>(number);
}

}  // namespace

std::string path_beside(std::string_view table_path, std::string_view kind) {
    constexpr std::string_view table_suffix = ".d";
    if (table_path.ends_with(table_suffix)) table_path.remove_suffix(table_suffix.size());
    return std::string(table_path).append(".").append(kind).append(table_suffix);
}

std::string log_path(std::string_view table_path) {
    return path_beside(table_path, "log");
}

std::string logged_text(std::string_view text, size_t width) {
    return std::string(text::without_trailing_spaces(text.substr(0, text::cut_length(text, width))));
}

std::vector<std::string> log_field_problems(DBF *d) {
    std::vector<std::string> problems;
    locate_fields(d, problems);
    return problems;
}

std::string unusable_log_reason(const std::vector<std::string> &problems) {
    if (problems.front().starts_with("not a dBASE III table") || wordtable::is_side_file_refusal(problems.front()))
        return problems.front();
    std::string fields;
    for (const std::string &problem : problems) fields += (fields.empty() ? "" : ", ") + problem;
    return "not a review log (" + fields + ")";
}

int32_t rewrite_pairs(DBF *d, const PairRewrite &rewrite) {
    std::vector<std::string> problems;
    const LogFields fields = locate_fields(d, problems);
    if (!problems.empty()) throw ReviewError("", unusable_log_reason(problems), EINVAL);
    const size_t word_width = fields.width[word_field], meaning_width = fields.width[meaning_field];
    struct Rewritten {
        int32_t record;
        std::string word, meaning;
    };
    std::vector<Rewritten> changed;
    std::string new_word, new_meaning;
    wordtable::for_each_record(
        d,
        [&](int32_t n, std::string_view record) {
            const std::string_view word = text_in_place(d, fields, word_field, record.data()),
                                   meaning = text_in_place(d, fields, meaning_field, record.data());
            new_word.assign(word);
            new_meaning.assign(meaning);
            if (!rewrite(word, meaning, new_word, new_meaning)) return;
            std::string kept_word = logged_text(new_word, word_width), kept_meaning = logged_text(new_meaning, meaning_width);
            if (kept_word != word || kept_meaning != meaning) changed.push_back({n, std::move(kept_word), std::move(kept_meaning)});
        },
        [](int32_t, int error) { fail("", "cannot read", error); });
    int32_t rewritten = 0;
    for (const Rewritten &r : changed) {
        if (db_goto(d, r.record) < 0 || db_store(d, static_cast<int16_t>(fields.at[word_field]), r.word.c_str()) != 0 ||
            db_store(d, static_cast<int16_t>(fields.at[meaning_field]), r.meaning.c_str()) != 0)
            fail("", "cannot write", errno);
        ++rewritten;
    }
    return rewritten;
}

int32_t follow_changed_pairs(DBF *d, std::span<const PairChange> changes) {
    std::vector<std::string> problems;  // rewrite_pairs refuses a log with any
    const LogFields fields = locate_fields(d, problems);
    // The old pairs as the log keeps them, numbered; their new pairs by
    // those numbers.
    struct Kept {
        std::string word, meaning;
    };
    wordtable::PairIndex old_pairs;
    std::vector<Kept> new_pair_of;
    const size_t word_width = fields.width[word_field], meaning_width = fields.width[meaning_field];
    for (const PairChange &c : changes)
        if (old_pairs.add(logged_text(c.word, word_width), logged_text(c.meaning, meaning_width)))
            new_pair_of.push_back({std::string(c.new_word), std::string(c.new_meaning)});
    return rewrite_pairs(d, [&](std::string_view word, std::string_view meaning, std::string &new_word, std::string &new_meaning) {
        const int64_t found = old_pairs.find(word, meaning);
        if (found < 0) return false;
        new_word = new_pair_of[static_cast<size_t>(found)].word;
        new_meaning = new_pair_of[static_cast<size_t>(found)].meaning;
        return true;
    });
}

void remove_left_unfinished(const std::string &path) {
    if (!left_unfinished(path)) fail(path, "cannot remove", EEXIST);
    if (unlink(path.c_str()) != 0) fail(path, "cannot remove", errno);
}

bool left_unfinished(const std::string &path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size >= least_log_size) return false;
    DBF d{};
    if (db_open_read(path.c_str(), &d) != nullptr) {
        db_close(&d);
        return false;
    }
    return db_open_reason(&d) != nullptr;
}

ReviewLog::ReviewLog(std::string path, std::unique_ptr<DBF> d, std::unique_ptr<LogFields> fields)
    : path_(std::move(path)), d_(std::move(d)), fields_(std::move(fields)) {}

ReviewLog::~ReviewLog() {
    if (open_) db_close(d_.get());
}

std::unique_ptr<ReviewLog> ReviewLog::opened(const std::string &path, std::unique_ptr<DBF> d,
                                             const wordtable::SideFileOwners &owners) {
    if (auto refusal = wordtable::side_file_refusal(d.get(), owners)) {
        db_close(d.get());  // only looked at
        throw ReviewError(path, *refusal, EPERM);
    }
    std::vector<std::string> problems;
    auto fields = std::make_unique<LogFields>(locate_fields(d.get(), problems));
    if (problems.empty()) return std::unique_ptr<ReviewLog>(new ReviewLog(path, std::move(d), std::move(fields)));
    db_close(d.get());
    throw ReviewError(path, unusable_log_reason(problems), EINVAL);
}

std::unique_ptr<ReviewLog> ReviewLog::opened_by(DBF *(*open_table)(const char *, DBF *), const std::string &path,
                                                const char *failing, const wordtable::SideFileOwners &owners) {
    auto d = std::make_unique<DBF>();
    if (open_table(path.c_str(), d.get()) != nullptr) return opened(path, std::move(d), owners);
    if (errno == ENOENT) return nullptr;
    if (const char *reason = db_open_reason(d.get()); reason != nullptr)
        throw ReviewError(path, std::string("not a dBASE III table (") + reason + ")", EINVAL);
    fail(path, failing, errno);
}

std::unique_ptr<ReviewLog> ReviewLog::open(const std::string &path, const wordtable::SideFileOwners &owners) {
    return opened_by(db_open, path, "cannot open", owners);
}

std::unique_ptr<ReviewLog> ReviewLog::open_to_read(const std::string &path, const wordtable::SideFileOwners &owners) {
    return opened_by(db_open_read, path, "cannot open", owners);
}

std::unique_ptr<ReviewLog> ReviewLog::open_or_create(const std::string &path, int word_width, int meaning_width,
                                                     const wordtable::SideFileOwners &owners) {
    constexpr const char *failing = "cannot open or make it";
    if (word_width < 1 || word_width > 254 || meaning_width < 1 || meaning_width > 254) fail(path, failing, EINVAL);
    if (auto log = opened_by(db_open, path, failing, owners); log != nullptr) return log;
    DBF_FIELD fields[log_field_count];
    for (size_t r = 0; r < log_field_count; ++r)
        fields[r] = {required_fields[r].name, required_fields[r].type, required_fields[r].width, 0};
    fields[word_field].width = static_cast<uint8_t>(word_width);
    fields[meaning_field].width = static_cast<uint8_t>(meaning_width);
    // Made whole beside its name and linked into place, so that a kill
    // leaves either no log or one with its header, never a part of one.
    // When another process made it meanwhile (EEXIST), that one is taken.
    DBF copy{};
    DBF_REPLACEMENT *made = db_begin_create(path.c_str(), fields, log_field_count, &copy);
    if ((made == nullptr || db_commit_replace(made) < 0) && errno != EEXIST) fail(path, failing, errno);
    auto log = opened_by(db_open, path, failing, owners);
    if (log == nullptr) fail(path, failing, ENOENT);  // made, and removed at once by another
    return log;
}

int32_t ReviewLog::count() {
    return db_lastrec(d_.get());
}

int32_t ReviewLog::records_in_file() {
    return wordtable::records_in_file(d_.get());
}

std::optional<std::string> ReviewLog::count_problem() {
    const int32_t held = records_in_file();
    if (held >= count()) return std::nullopt;
    return "the header counts " + std::to_string(count()) + " records, the file holds " + std::to_string(held);
}

size_t ReviewLog::word_width() const {
    return fields_->width[word_field];
}

size_t ReviewLog::meaning_width() const {
    return fields_->width[meaning_field];
}

bool ReviewLog::keeps_grades() const {
    return fields_->present[grade_field] && fields_->present[choices_field] && fields_->present[ahead_field];
}

namespace {

// The texts of one answer's record, kept while the library writes them.
struct RecordTexts {
    std::string date, time, word, meaning, grade, choices;
    std::array<char, 2> direction{};
    bool right = false;
    bool ahead = false;
};

// False for an answer whose moment no record can hold.
bool record_texts(const Answer &answer, const LogFields &fields, RecordTexts &texts) {
    texts.date = yyyymmdd(answer.moment.day);
    if (answer.moment.second < 0 || answer.moment.second >= seconds_per_day ||
        day_from_yyyymmdd(texts.date) != answer.moment.day)
        return false;
    texts.time = std::to_string(answer.moment.second);
    texts.direction = {direction_letter(answer.direction), '\0'};
    texts.word = logged_text(answer.word, fields.width[word_field]);
    texts.meaning = logged_text(answer.meaning, fields.width[meaning_field]);
    texts.right = answer.right;
    texts.grade = std::to_string(grade_of(answer));
    texts.choices = std::to_string(answer.choices);
    texts.ahead = answer.ahead;
    return true;
}

// One record's field texts for db_append_records, `record` a row of the
// log's field count; fields of other tools' making stay blank (null).
void place_texts(const RecordTexts &texts, const LogFields &fields, const char **record) {
    record[fields.at[word_field]] = texts.word.c_str();
    record[fields.at[meaning_field]] = texts.meaning.c_str();
    record[fields.at[date_field]] = texts.date.c_str();
    record[fields.at[time_field]] = texts.time.c_str();
    record[fields.at[direction_field]] = texts.direction.data();
    record[fields.at[right_field]] = texts.right ? "T" : "F";
    // An older log without the later fields keeps its layout: its answers
    // say right or wrong only.
    const std::pair<LogField, const char *> later[] = {
        {grade_field, texts.grade.c_str()}, {choices_field, texts.choices.c_str()}, {ahead_field, texts.ahead ? "T" : "F"}};
    for (const auto &[which, value] : later)
        if (fields.present[which]) record[fields.at[which]] = value;
}

}  // namespace

void ReviewLog::append(const Answer &answer) {
    int64_t recorded = 0;
    append_pieces({&answer, 1}, recorded, "cannot record the answer");
}

void ReviewLog::append_all(std::span<const Answer> answers, int64_t &recorded) {
    append_pieces(answers, recorded, "cannot record an answer");
}

void ReviewLog::append_pieces(std::span<const Answer> answers, int64_t &recorded, const char *failing) {
    recorded = 0;
    const size_t per_record = db_fcount(d_.get());
    std::vector<RecordTexts> texts(std::min(answers.size(), append_piece));
    std::vector<const char *> records;
    // What was appended before a failure is flushed all the same.
    const auto fail_flushed = [&](int error) {
        if (db_flush(d_.get()) != 0) error = errno;
        fail(path_, failing, error);
    };
    for (size_t first = 0; first < answers.size(); first += append_piece) {
        const size_t count = std::min(append_piece, answers.size() - first);
        records.assign(count * per_record, nullptr);
        size_t made = 0;
        while (made < count && record_texts(answers[first + made], *fields_, texts[made])) {
            place_texts(texts[made], *fields_, records.data() + made * per_record);
            ++made;
        }
        if (made > 0 && db_append_records(d_.get(), records.data(), static_cast<int32_t>(made),
                                          static_cast<uint16_t>(per_record)) != 0)
            fail_flushed(errno);
        recorded += static_cast<int64_t>(made);
        if (made < count) fail_flushed(EINVAL);
    }
    if (db_flush(d_.get()) != 0) fail(path_, failing, errno);
}

namespace {

// A field that most records hold alike with the record before them (a log's
// answers come in runs of one day, one direction, one grade): decoded by
// field_text when its bytes differ from those of the record read before,
// and otherwise kept as decoded then; a field of one byte (DIRECTION, RIGHT,
// GRADE, AHEAD as a log made here has them) keeps the text of each byte
// value once decoded. The bytes are compared only to tell whether a text
// decoded before holds; the text is always the library's.
class RunField {
public:
    RunField(const DBF *d, const LogFields &fields, LogField which)
        : d_(d), fields_(fields), which_(which), offset_(fields.offset[which]),
          bytes_(fields.present[which] ? fields.width[which] : 0), text_(fields.width[which] + 1) {
        by_byte_.fill(not_decoded);
    }

    // Whether the field's text in `record` may differ from the record
    // before's (always for the first record); text() gives it.
    bool read(const char *record) {
        const char *bytes = record + offset_;
        if (bytes_.size() == 1) return read_byte(record, static_cast<unsigned char>(*bytes));
        // A byte at a time: the fields are a few bytes wide, too few for a call of memcmp to pay.
        bool same = read_once_;
        for (size_t i = 0; same && i < bytes_.size(); ++i) same = bytes[i] == bytes_[i];
        if (same) return false;
        read_once_ = true;
        std::copy(bytes, bytes + bytes_.size(), bytes_.begin());
        text_size_ = field_text(d_, fields_, which_, record, text_.data()).size();
        return true;
    }
    std::string_view text() const { return {text_.data(), text_size_}; }

private:
    bool read_byte(const char *record, unsigned char byte) {
        if (read_once_ && byte == static_cast<unsigned char>(bytes_[0])) return false;
        read_once_ = true;
        bytes_[0] = static_cast<char>(byte);
        int16_t &known = by_byte_[byte];
        if (known == not_decoded) {
            const std::string_view text = field_text(d_, fields_, which_, record, text_.data());
            known = text.empty() ? empty_text : static_cast<unsigned char>(text[0]);
        }
        text_size_ = known == empty_text ? 0 : 1;
        text_[0] = static_cast<char>(known);
        return true;
    }

    static constexpr int16_t not_decoded = -2, empty_text = -1;
    const DBF *d_;
    const LogFields &fields_;
    LogField which_;
    size_t offset_;
    std::vector<char> bytes_, text_;  // the field's bytes in the record read last, and its text
    size_t text_size_ = 0;
    bool read_once_ = false;
    std::array<int16_t, 256> by_byte_{};  // a one-byte field's text by its byte: a byte, empty_text or not_decoded
};

}  // namespace

void ReviewLog::read_pieces(const std::function<void(std::span<const Answer>)> &take, std::vector<SkippedRecord> *skipped) {
    const auto skip = [&](int32_t n, std::string reason) {
        if (skipped != nullptr) skipped->push_back({n, std::move(reason)});
    };
    const LogFields &fields = *fields_;
    const DBF *const d = d_.get();
    RunField date(d, fields, date_field), direction(d, fields, direction_field), right(d, fields, right_field),
        grade(d, fields, grade_field), choices(d, fields, choices_field), ahead(d, fields, ahead_field);
    // What each of those says, worked out again when its text is.
    std::optional<Day> day;
    std::optional<Direction> way;
    std::optional<uint8_t> grade_value, choices_value;
    bool right_value = false, ahead_value = false;
    // The answer record `n` holds, into `piece`; or why it holds none,
    // quoting the field's bytes.
    const auto parse = [&](int32_t n, std::string_view record, std::vector<Answer> &piece) {
        const auto refuse = [&](LogField which, const char *what) {
            skip(n, std::string(required_fields[which].name) + " " + shown(stored_bytes(record, fields, which)) + " " + what);
        };
        if (record[0] == '*') return skip(n, "marked deleted");
        const char *bytes = record.data();
        if (date.read(bytes)) day = day_from_yyyymmdd(date.text());
        if (!day) return refuse(date_field, "is not a date");
        const std::optional<int32_t> second = second_of(text_in_place(d, fields, time_field, bytes));
        if (!second) return refuse(time_field, "is not a second of the day");
        if (direction.read(bytes)) way = direction_of(direction.text());
        if (!way) return refuse(direction_field, "is neither W nor M");
        if (grade.read(bytes)) grade_value = number_of(grade.text(), 1, 4, 0);
        if (!grade_value) return refuse(grade_field, "is not a grade from 1 to 4");
        if (choices.read(bytes)) choices_value = number_of(choices.text(), 0, 99, most_choices_before);
        if (!choices_value) return refuse(choices_field, "is not a count of choices");
        if (right.read(bytes)) right_value = right.text() == "T";
        if (ahead.read(bytes)) ahead_value = ahead.text() == "T";
        piece.push_back(Answer{text_in_place(d, fields, word_field, bytes), text_in_place(d, fields, meaning_field, bytes),
                               {*day, *second}, *way, right_value, *grade_value, *choices_value, ahead_value});
    };
    const auto width = static_cast<size_t>(db_record_width(d));
    std::vector<Answer> piece;
    wordtable::for_each_piece(
        d_.get(),
        [&](int32_t first, int32_t count, std::string_view bytes) {
            piece.clear();
            for (int32_t k = 0; k < count; ++k) parse(first + k, bytes.substr(static_cast<size_t>(k) * width, width), piece);
            take(piece);
            return true;
        },
        [&](int32_t, int error) { fail(path_, "cannot read", error); });
}

void ReviewLog::read(const std::function<void(const Answer &)> &take, std::vector<SkippedRecord> *skipped) {
    read_pieces([&](std::span<const Answer> piece) {
        for (const Answer &answer : piece) take(answer);
    }, skipped);
}

void ReviewLog::close() {
    open_ = false;
    if (db_close(d_.get()) != 0) fail(path_, "cannot close", errno);
}

}  // namespace review
