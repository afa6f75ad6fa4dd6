// The simulated learner: exponential forgetting per word, answered day by
// day as the scheduler makes the words due.
#include "simulated_learner.h"

#include "grading.h"
#include "log.h"
#include "table_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

namespace simulated {

using review::fsrs::Grade;

namespace {

// The clamp keeps to the distribution's precondition, a probability from 0 to 1.
bool chance(std::mt19937_64 &random, double p) {
    return std::bernoulli_distribution(std::clamp(p, 0.0, 1.0))(random);
}

// The median difficulty is 1, and the limits 0.5 and 2 lie about two standard deviations out on
// the log scale, so few words are clamped. Both simulations draw these first from a fresh
// generator, so the same seed and word count give them the same difficulties.
std::vector<Memory> new_memories(int32_t words, std::mt19937_64 &random) {
    std::lognormal_distribution<double> difficulty(0, 0.35);
    std::vector<Memory> memories(static_cast<size_t>(words), Memory{1});
    for (Memory &m : memories) m.difficulty = std::clamp(difficulty(random), 0.5, 2.0);
    return memories;
}

// The learner's chance of recalling the word on `today`; for a word never
// asked, of knowing it at first sight.
double recall_of(const Memory &m, review::Day today) {
    // From 0.175 for the hardest word (difficulty 2) to 0.7 for the easiest (0.5).
    if (!m.started) return 0.35 / m.difficulty;
    // `half_life` is the H of e^(-t / H): after that many days recall is about 0.37, not one half.
    // On the day of the last answer it is 1.
    return std::exp(-static_cast<double>(today - m.last) / m.half_life);
}

// What an answer on `today` does to the memory: the word `recalled` or
// not, whose chance of recall was `recall`.
void learn(Memory &m, const Learner &learner, bool recalled, double recall, review::Day today) {
    // With rate 1 and difficulty 1 a new word starts at 2.5 days, or at 7.5 when it was known at
    // first sight.
    if (!m.started) {
        m.half_life = learner.rate * 2.5 / m.difficulty;
        if (recalled) m.half_life *= 3;
    } else if (today == m.last && !learner.same_day_counts) {
        // This covers a wrong answer too: a second one on the same day does not cut the memory
        // again.
        return;
    } else if (recalled) {
        // With rate 1 and difficulty 1, a word recalled at 0.9 grows by 1 + 3 * 0.4 = 2.2, one
        // recalled at 0.5 by 1 + 3 * 0.8 = 3.4.
        m.half_life *= 1 + learner.rate * 3 / m.difficulty * (0.3 + (1 - recall));
    } else {
        // 10 days become 4; the floor of half a day takes over once the old value is below 1.25.
        m.half_life = std::max(0.5, m.half_life * 0.4);
    }
    m.started = true;
    m.last = today;
}

}  // namespace

Simulation::Simulation(const Learner &learner, uint64_t seed) : learner_(learner), random_(seed) {
    for (Memory &m : new_memories(learner.words, random_)) words_.push_back({m});
}

Grade Simulation::answer(Word &word) {
    // Taken before learn() changes the memory: both the draw and the grade depend on the recall
    // the learner had when asked.
    const double recall = recall_of(word.memory, today_);
    const bool right = chance(random_, recall);
    learn(word.memory, learner_, right, recall, today_);
    if (!right) return Grade::again;
    if (!learner_.all_grades) return Grade::good;
    // Half of the very sure right answers become Easy and half of the shaky ones Hard. A first
    // answer has a recall of at most 0.7, so it can be Hard but not Easy.
    if (recall > 0.9 && chance(random_, 0.5)) return Grade::easy;
    if (recall < 0.6 && chance(random_, 0.5)) return Grade::hard;
    return Grade::good;
}

// Continues from the day the last call ended on, so a run may be split, with a different model for
// each part.
void Simulation::run(int32_t days, const review::fsrs::Model &model) {
    std::uniform_real_distribution<double> stretch(-learner_.schedule_noise, learner_.schedule_noise);
    for (int32_t d = 0; d < days; ++d, ++today_) {
        int32_t new_today = 0;
        for (size_t i = 0; i < words_.size(); ++i) {
            Word &w = words_[i];
            const bool started = w.memory.started;
            // Started words are asked whenever due, however many there are; the daily limit holds
            // back new words alone, which are taken in index order.
            if (started ? w.due > today_ : (new_today >= learner_.new_per_day)) continue;
            if (!started) ++new_today;
            // Worked out before model.answer() updates the card, so it is the prediction the
            // answer is measured against.
            const double predicted = started ? model.recall_on(w.card, today_) : 1.0;
            const Grade grade = answer(w);
            model.answer(w.card, today_, grade);
            const double days_on = model.interval(w.card.stability) * (1 + stretch(random_));
            // At least one day on, so a word is asked at most once a day here, even after Again.
            w.due = today_ + std::max<review::Day>(1, static_cast<review::Day>(std::lround(days_on)));
            answers_.push_back({static_cast<int32_t>(i), today_, grade, predicted});
        }
    }
}

namespace {

// The word at index i is "W" followed by i + 1. The deck's word numbers index this list and the
// memories alike, so both must keep this order.
std::vector<review::Pair> pairs_of(int32_t words) {
    std::vector<review::Pair> pairs;
    for (int32_t w = 1; w <= words; ++w) pairs.push_back({"W" + std::to_string(w), "M" + std::to_string(w)});
    return pairs;
}

}  // namespace

// The initialisers depend on the order of the members in the class: the generator is seeded before
// the memories draw from it, and the pairs exist before the deck is built from them.
ReviewSimulation::ReviewSimulation(const Learner &learner, const Asking &asking, uint64_t seed)
    : learner_(learner), asking_(asking), random_(seed), memories_(new_memories(learner.words, random_)),
      pairs_(pairs_of(learner.words)), deck_(pairs_) {}

void ReviewSimulation::run(int32_t days) {
    for (int32_t d = 0; d < days; ++d, ++today_) {
        const int32_t day = today_ - first_day;
        // A skipped day still advances today_, so the words go on being forgotten and falling due.
        // With `break_from` 100 and `break_days` 14, days 100 to 113 have no test.
        if (day >= learner_.break_from && day < learner_.break_from + learner_.break_days) continue;
        test(review::review_questions(deck_, direction, today_, learner_.questions_a_day, learner_.new_per_day));
    }
}

// Takes its own copy of the list, which grows as second askings are put in; the loop reads the
// size anew each time and so reaches them.
void ReviewSimulation::test(std::vector<int32_t> words) {
    constexpr size_t relearn_after = 3;
    constexpr int32_t eight_o_clock = 8 * 3600;
    std::vector<bool> again(words.size());  // whether the question is a second asking
    for (size_t k = 0; k < words.size(); ++k) {
        // answer() has to stand first in the condition, since it must run for second askings too.
        // Those are not repeated again, so the loop ends.
        if (answer(words[k], eight_o_clock + static_cast<int32_t>(k)) != Grade::again || again[k]) continue;
        // A word failed at position 0 goes to position 4, after three others; near the end it goes
        // last. The place is always behind k, so the positions already passed do not shift.
        const auto at = static_cast<ptrdiff_t>(std::min(words.size(), k + 1 + relearn_after));
        words.insert(words.begin() + at, words[k]);
        // Inserted at the same place as the word, to keep the two lists in step.
        again.insert(again.begin() + at, true);
    }
}

Grade ReviewSimulation::answer(int32_t word, int32_t second) {
    const review::fsrs::Card &card = deck_.card(word, direction);
    // This and the prediction are taken before deck_.take() below records the answer, and describe
    // the card as it stood when the question was asked.
    const bool first = card.reviews == 0;
    const double predicted = first ? 0 : deck_.model().recall_on(card, today_);
    Memory &memory = memories_[static_cast<size_t>(word)];
    const double recall = recall_of(memory, today_);
    const bool recalled = chance(random_, recall);
    review::Verdict verdict = review::Verdict::wrong;
    if (asking_.choices == 0) {
        if (recalled) verdict = recall < 0.6 && chance(random_, 0.5) ? review::Verdict::almost : review::Verdict::right;
    } else if (recalled || chance(random_, 1.0 / asking_.choices)) {
        verdict = review::Verdict::right;
    }
    // The date check leaves out second askings, whose last review was earlier the same day.
    if (!first && card.last_review < today_) {
        ++measured_.due_reviews;
        measured_.predicted += predicted;
        measured_.recall += recall;
        measured_.squared_error += (predicted - recall) * (predicted - recall);
    }
    // The memory learns from `recalled`, not from the verdict: a lucky pick counts as right in the
    // log while the learner's memory is treated as having failed.
    learn(memory, learner_, recalled, recall, today_);

    // Bypasses grade_for for right picks alone; typed answers and wrong picks are graded by it
    // whatever the variant.
    const bool pick_taken_as_known = verdict == review::Verdict::right && asking_.choices > 0 &&
                                     (first ? asking_.first_pick_good : asking_.later_pick_good);
    const Grade grade = pick_taken_as_known ? Grade::good : review::grade_for(verdict, asking_.choices, predicted);
    if (verdict == review::Verdict::right && grade == Grade::again)
        ++(first ? measured_.first_picks_again : measured_.later_picks_again);
    // An almost right answer is logged as right, and so is a lucky pick graded Again, so the flag
    // and the grade can differ.
    deck_.take(logged(word, {today_, second}, verdict != review::Verdict::wrong, grade));
    ++measured_.questions;
    return grade;
}

// Replays the old answers with the grades they were given, then replaces the deck, which must stay
// intact while the loop reads it. The learner's memories, the day and the measured sums are not
// touched.
void ReviewSimulation::schedule_with(const review::fsrs::Model &model) {
    review::Deck deck(pairs_, model);
    for (const review::Deck::Taken &t : deck_.answers()) deck.take(logged(t.word, t.moment, t.right, t.grade));
    deck_ = std::move(deck);
}

review::Answer ReviewSimulation::logged(int32_t word, review::Moment moment, bool right, Grade grade) const {
    const review::Pair &pair = pairs_[static_cast<size_t>(word)];
    return {pair.word, pair.meaning, moment, direction, right, static_cast<uint8_t>(grade),
            static_cast<uint8_t>(asking_.choices), false};
}

std::vector<Answer> ReviewSimulation::answers() const {
    std::vector<Answer> answers;
    for (const review::Deck::Taken &t : deck_.answers()) answers.push_back({t.word, t.moment.day, t.grade, 0});
    return answers;
}

int32_t ReviewSimulation::started() const {
    return static_cast<int32_t>(std::count_if(memories_.begin(), memories_.end(), [](const Memory &m) { return m.started; }));
}

double ReviewSimulation::mean_recall_today() const {
    double sum = 0;
    for (const Memory &m : memories_)
        if (m.started) sum += recall_of(m, today_);
    // Before any word is started the sum is 0, and the divisor of 1 makes the mean 0.
    return sum / std::max(1, started());
}

Year year_of_review(const Learner &learner, const Asking &asking, uint64_t seed, int32_t days, int32_t tuned_on_day) {
    ReviewSimulation s(learner, asking, seed);
    bool fit_kept = false;
    if (tuned_on_day > 0) {
        s.run(tuned_on_day);
        const review::optimiser::Outcome fit = review::optimiser::tune(histories_of(s.answers()));
        s.schedule_with(review::fsrs::Model(fit.kept));
        fit_kept = fit.fitted_kept;
    }
    // Runs the rest, so the total is `days` either way: of 365 days tuned on day 90, 275 remain.
    s.run(days - s.days());
    // These sums cover the days before the tuning as well, since schedule_with does not reset
    // them.
    const Measured &m = s.measured();
    const auto reviews = static_cast<double>(m.due_reviews);
    return {s.mean_recall_today(),
            s.mean_recall_today() * s.started(),
            s.started(),
            static_cast<double>(m.questions) / s.days(),
            m.predicted / reviews,
            m.recall / reviews,
            std::sqrt(m.squared_error / reviews),
            m.first_picks_again,
            m.later_picks_again,
            fit_kept};
}

review::optimiser::Histories histories_of(const std::vector<Answer> &answers) {
    std::vector<std::vector<size_t>> by_word;
    for (size_t a = 0; a < answers.size(); ++a) {
        const auto w = static_cast<size_t>(answers[a].word);
        // Sized by the highest word number seen; a word below it without answers keeps an empty
        // list.
        if (by_word.size() <= w) by_word.resize(w + 1);
        by_word[w].push_back(a);
    }
    review::optimiser::Histories h;
    std::vector<size_t> step_of(answers.size());
    for (const std::vector<size_t> &mine : by_word) {
        std::vector<review::optimiser::Step> steps;
        for (size_t k = 0; k < mine.size(); ++k) {
            // Steps are stored word after word, answers in order of time, so this maps one to the
            // other. If word 0 gave answers 0 and 2 and word 1 answer 1, the steps are 0, 2 and 1.
            // It must be read before h.add() extends the list.
            step_of[mine[k]] = h.steps.size() + k;
            const review::Day elapsed = k == 0 ? 0 : answers[mine[k]].day - answers[mine[k - 1]].day;
            steps.push_back({elapsed, answers[mine[k]].grade, false});
        }
        h.add(steps);
    }
    review::optimiser::hold_out_latest(h, step_of, review::optimiser::held_out_share);
    return h;
}

void write_table_and_log(const std::string &table, int32_t words, const std::vector<Answer> &answers) {
    constexpr int width = 12;
    std::vector<std::string> records;
    for (int32_t w = 1; w <= words; ++w)
        records.push_back(testing_tables::record({width, width}, {"W" + std::to_string(w), "M" + std::to_string(w)}));
    testing_tables::write_table(table, {{{"WORD", 'C', width}, {"MEANING", 'C', width}}, records, true});

    const std::string log_path = review::log_path(table);
    ASSERT_NE(review::ReviewLog::open_or_create(log_path, width, width), nullptr) << log_path;
    DBF d{};
    ASSERT_NE(db_open(log_path.c_str(), &d), nullptr) << log_path;
    const auto fields = db_fcount(&d);
    // Columns are looked up by name, so the rows below do not depend on the order of the log's
    // fields.
    std::map<std::string, size_t> at;
    for (int16_t f = 0; f < static_cast<int16_t>(fields); ++f) {
        DBF_FIELD_INFO info{};
        ASSERT_EQ(db_field(&d, f, &info), 0);
        at[info.name] = static_cast<size_t>(f);
    }
    std::vector<std::string> texts(answers.size() * fields);
    review::Day day = 0;
    int32_t second = 0;
    for (size_t a = 0; a < answers.size(); ++a) {
        const Answer &answer = answers[a];
        // Three answers on one day get the seconds 28800, 28801 and 28802. The answers must come
        // grouped by day, or the count would start again within a day and repeat times.
        second = answer.day == day ? second + 1 : 8 * 3600;
        day = answer.day;
        // Points into a vector already at its full size, which is not resized while the rows are
        // filled.
        std::string *row = &texts[a * fields];
        row[at["WORD"]] = "W" + std::to_string(answer.word + 1);
        row[at["MEANING"]] = "M" + std::to_string(answer.word + 1);
        row[at["DATE"]] = review::yyyymmdd(answer.day);
        row[at["TIME"]] = std::to_string(second);
        row[at["DIRECTION"]] = "W";
        row[at["RIGHT"]] = answer.grade == Grade::again ? "F" : "T";
    }
    // Collected only once every text is final, because assigning to a string can move its
    // characters. The order is row by row, `fields` pointers for each record.
    std::vector<const char *> pointers;
    for (const std::string &t : texts) pointers.push_back(t.c_str());
    ASSERT_EQ(db_append_records(&d, pointers.data(), static_cast<int32_t>(answers.size()), fields), 0);
    ASSERT_EQ(db_close(&d), 0);
}

}  // namespace simulated
