// The memory model against an independent implementation of it: ts-fsrs 5
// (npm), its scheduler without short-term steps or fuzz, with the default
// parameters and a desired retention, run by scheduler_peer.cjs under
// Node.js. A few hundred generated histories (random grades on random gaps,
// same-day repeats and gaps of years among them) must give the same
// stability and difficulty within 1 % after every answer, the same counts of
// reviews and lapses, and the same interval at that retention. Without Node.js or ts-fsrs the test
// skips, naming what is missing; under REQUIRE_PEERS=1 it fails.
#include "fsrs.h"
#include "peers.h"
#include "review_seed.h"
#include "table_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace review;

namespace {

const std::filesystem::path peer_dir = SCHEDULER_PEER_DIR;

// What keeps the peer from running, or the empty text when nothing does.
std::string missing_peer() {
    const std::string program = NODE_PROGRAM;
    if (program.empty() || program.ends_with("NOTFOUND"))
        return "needs Node.js (Debian packages nodejs and npm), which the build did not find";
    if (std::filesystem::exists(peer_dir / "node_modules/ts-fsrs/package.json")) return "";
    const std::string npm = NPM_PROGRAM;
    if (npm.empty() || npm.ends_with("NOTFOUND"))
        return "needs npm (Debian package npm) to install ts-fsrs, which the build did not find";
    return "needs ts-fsrs, which the build's npm ci did not install into " + peer_dir.string() + " (see npm-ci.log there)";
}

struct Given {
    Day day;
    fsrs::Grade grade;
};
using History = std::vector<Given>;

// A gap between two answers: often none (a repeat on the same day) or a few
// days, sometimes weeks, months or years.
Day random_gap(std::mt19937_64 &random) {
    const int kind = std::uniform_int_distribution<int>(0, 99)(random);
    const auto between = [&](Day low, Day high) { return std::uniform_int_distribution<Day>(low, high)(random); };
    if (kind < 25) return 0;
    if (kind < 60) return between(1, 7);
    if (kind < 85) return between(8, 60);
    if (kind < 95) return between(61, 400);
    return between(401, 5000);
}

// Histories of 1 to 60 answers from a learner who is right with a chance of
// their own, starting on days around 2024; a right answer is Good, or with
// `all_grades` Hard, Good or Easy at random.
std::vector<History> random_histories(std::mt19937_64 &random, size_t count, bool all_grades) {
    std::vector<History> histories(count);
    for (History &history : histories) {
        const double right_chance = std::uniform_real_distribution<double>(0.3, 0.97)(random);
        const size_t answers = std::uniform_int_distribution<size_t>(1, 60)(random);
        Day day = std::uniform_int_distribution<Day>(19000, 21000)(random);
        for (size_t i = 0; i < answers; ++i) {
            if (i > 0) day += random_gap(random);
            fsrs::Grade grade = fsrs::Grade::again;
            if (std::bernoulli_distribution(right_chance)(random))
                grade = all_grades ? static_cast<fsrs::Grade>(std::uniform_int_distribution<int>(2, 4)(random))
                                   : fsrs::Grade::good;
            history.push_back({day, grade});
        }
    }
    return histories;
}

std::string peer_input(const std::vector<History> &histories) {
    std::string input;
    for (const History &history : histories) {
        for (const Given &a : history) input += std::to_string(a.day) + "/" + std::to_string(static_cast<int>(a.grade)) + " ";
        input += "\n";
    }
    return input;
}

std::string shown(const History &history) {
    return peer_input({history});
}

bool within_a_percent(double ours, double theirs) {
    return std::fabs(ours - theirs) <= 0.01 * std::fabs(theirs);
}

struct PeerCase {
    const char *name;
    double retention;
    bool all_grades;
    fsrs::Parameters parameters = fsrs::default_parameters;
};

// Parameters far from the defaults, as a fit may give them, within bounds.
constexpr fsrs::Parameters moved_parameters = {0.5,  2.1,  4.0, 20.0, 5.2,  1.3,  1.9,  0.05, 1.4,  0.3, 1.1,
                                                2.2,  0.15, 0.4, 2.0,  0.35, 2.8,  0.5,  0.1,  0.05, 0.45};

std::string joined(const fsrs::Parameters &w) {
    std::string text;
    for (double p : w) text += (text.empty() ? "" : ",") + std::to_string(p);
    return text;
}

void PrintTo(const PeerCase &c, std::ostream *out) {
    *out << c.name;
}

class SchedulerPeer : public testing::TestWithParam<PeerCase> {};

// After every answer the same stability and difficulty within 1 %, the same
// counts, and for the peer's stability the interval its formula gives.
TEST_P(SchedulerPeer, AgreesWithTsFsrsAfterEveryAnswer) {
    const PeerCase &c = GetParam();
    if (const std::string missing = missing_peer(); !missing.empty()) {
        if (interop::peers_required()) FAIL() << missing << "; REQUIRE_PEERS=1 makes that a failure";
        GTEST_SKIP() << missing;
    }
    const std::string script = (peer_dir / "scheduler_peer.cjs").string();
    std::string version = interop::run_ok({NODE_PROGRAM, script, "--version"});
    if (version.ends_with('\n')) version.pop_back();
    ASSERT_TRUE(version.starts_with("v5.")) << "ts-fsrs " << version;

    const uint64_t seed = review_seed();
    std::cout << "seed " << seed << " (REVIEW_SEED=" << seed << " replays it), ts-fsrs " << version;
    std::mt19937_64 random(seed);
    const std::vector<History> histories = random_histories(random, 300, c.all_grades);
    const fsrs::Model model(c.parameters, c.retention);

    testing_tables::ScratchDir dir;
    testing_tables::write_file(dir / "histories", peer_input(histories));
    const interop::RunResult peer =
        interop::run({NODE_PROGRAM, script, std::to_string(c.retention), joined(c.parameters)}, (dir / "histories").string());
    ASSERT_EQ(peer.status, 0) << peer.err;

    std::istringstream lines(peer.out);
    std::string line;
    size_t answers = 0, same_day = 0, disagreeing = 0;
    for (const History &history : histories) {
        ASSERT_TRUE(std::getline(lines, line)) << "ts-fsrs printed fewer histories than it was given";
        std::istringstream states(line);
        fsrs::Card card;
        for (size_t i = 0; i < history.size(); ++i) {
            if (i > 0 && history[i].day == history[i - 1].day) ++same_day;
            model.answer(card, history[i].day, history[i].grade);
            double stability = 0, difficulty = 0;
            int32_t reviews = 0, lapses = 0, interval = 0;
            ASSERT_TRUE(states >> stability >> difficulty >> reviews >> lapses >> interval)
                << "answer " << i + 1 << " of " << shown(history);
            ++answers;
            if (within_a_percent(card.stability, stability) && within_a_percent(card.difficulty, difficulty) &&
                card.reviews == reviews && card.lapses == lapses && model.interval(stability) == interval)
                continue;
            // One failure per history, naming the answer and the history.
            ADD_FAILURE() << "answer " << i + 1 << " of " << shown(history) << "S " << card.stability << " against "
                          << stability << ", D " << card.difficulty << " against " << difficulty << ", reviews "
                          << card.reviews << " against " << reviews << ", lapses " << card.lapses << " against "
                          << lapses << ", interval of S " << model.interval(stability) << " against " << interval;
            ++disagreeing;
            break;
        }
    }
    std::cout << "; " << histories.size() << " histories, " << answers << " answers (" << same_day
              << " on the day of the one before), " << disagreeing << " disagreeing\n";
    EXPECT_GT(same_day, 0u) << "the histories hold same-day repeats";
}

INSTANTIATE_TEST_SUITE_P(
    Grades, SchedulerPeer,
    testing::Values(PeerCase{"AgainAndGoodAtNinetyPercent", 0.9, false}, PeerCase{"AllGradesAtNinetyPercent", 0.9, true},
                    PeerCase{"AllGradesAtSeventyPercent", 0.7, true}, PeerCase{"AllGradesAtEightyPercent", 0.8, true},
                    PeerCase{"AllGradesAtNinetySevenPercent", 0.97, true},
                    PeerCase{"OtherParametersAtEightyFivePercent", 0.85, true, moved_parameters}),
    [](const auto &c) { return std::string(c.param.name); });

}  // namespace
