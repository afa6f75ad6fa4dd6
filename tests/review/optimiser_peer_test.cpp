// The optimiser against an independent one: the FSRS optimiser compiled for
// Node.js (npm @open-spaced-repetition/binding, computeParameters without
// short-term steps), run by optimiser_peer.cjs on the same histories. On
// histories of a few thousand reviews from the simulated learner, and on
// the log the real trainer wrote in fixtures/, the log loss of our fitted
// parameters is at most 1 % above that of its parameters (both measured by
// our model). Without Node.js, the binding, or a Node.js whose binding will
// not load, the test skips saying which; under REQUIRE_PEERS=1 it fails.
#include "optimiser.h"
#include "peers.h"
#include "review_seed.h"
#include "schedule.h"
#include "settings.h"
#include "simulated_learner.h"
#include "table_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>

using namespace review;

namespace {

const std::filesystem::path peer_dir = SCHEDULER_PEER_DIR;
const std::filesystem::path script = peer_dir / "optimiser_peer.cjs";

// What keeps the peer from running, or the empty text when nothing does.
std::string missing_peer() {
    const std::string node = NODE_PROGRAM;
    if (node.empty() || node.ends_with("NOTFOUND"))
        return "needs Node.js (Debian packages nodejs and npm), which the build did not find";
    if (!std::filesystem::exists(peer_dir / "node_modules/@open-spaced-repetition/binding/package.json"))
        return "needs @open-spaced-repetition/binding, which the build's npm ci did not install into " + peer_dir.string() +
               " (see npm-ci.log there)";
    const interop::RunResult loaded = interop::run({node, script.string(), "--version"});
    if (loaded.status != 0) {
        const std::string version = interop::run({node, "--version"}).out;
        return "the binding does not load in Node.js " + interop::trim_right(version) + ": " + loaded.err;
    }
    return "";
}

std::string peer_input(const optimiser::Histories &h) {
    std::string input;
    for (size_t c = 0; c < h.cards(); ++c) {
        for (size_t s = h.start[c]; s < h.start[c + 1]; ++s)
            input += std::to_string(static_cast<int>(h.steps[s].grade)) + "/" + std::to_string(h.steps[s].elapsed_days) + " ";
        input += "\n";
    }
    return input;
}

// The histories of the table and log of the trainer's fixture.
optimiser::Histories trainer_histories() {
    const std::string table = std::string(TRAINER_LOG_FIXTURE) + "/data.d";
    DBF d{};
    EXPECT_NE(db_open_read(table.c_str(), &d), nullptr) << table;
    std::vector<Pair> pairs;
    read_pairs(&d, pairs);
    db_close(&d);
    auto log = ReviewLog::open_to_read(log_path(table));
    EXPECT_NE(log, nullptr);
    if (log == nullptr) return {};
    keep_as_logged(pairs, *log);
    Deck deck(std::move(pairs));
    take_log(*log, deck);
    EXPECT_EQ(deck.unmatched(), 0);
    return optimiser::histories_of(deck);
}

struct PeerCase {
    const char *name;
    simulated::Learner learner;  // words 0: the trainer's log
    int32_t days;
};

void PrintTo(const PeerCase &c, std::ostream *out) {
    *out << c.name;
}

class OptimiserPeer : public testing::TestWithParam<PeerCase> {};

TEST_P(OptimiserPeer, FitsWithinAPercentOfTheLogLossOfTheBinding) {
    const PeerCase &c = GetParam();
    if (const std::string missing = missing_peer(); !missing.empty()) {
        if (interop::peers_required()) FAIL() << missing << "; REQUIRE_PEERS=1 makes that a failure";
        GTEST_SKIP() << missing;
    }
    optimiser::Histories h;
    if (c.learner.words == 0) {
        h = trainer_histories();
    } else {
        const uint64_t seed = review_seed();
        std::cout << "seed " << seed << " (REVIEW_SEED=" << seed << " replays it)\n";
        simulated::Simulation simulation(c.learner, seed);
        simulation.run(c.days, fsrs::Model());
        h = simulated::histories_of(simulation.answers());
    }
    ASSERT_GE(h.reviews, optimiser::min_reviews);

    testing_tables::ScratchDir dir;
    testing_tables::write_file(dir / "histories", peer_input(h));
    const interop::RunResult peer = interop::run({NODE_PROGRAM, script.string()}, (dir / "histories").string());
    ASSERT_EQ(peer.status, 0) << peer.err;
    std::istringstream numbers(peer.out);
    fsrs::Parameters theirs{};
    for (double &p : theirs) ASSERT_TRUE(numbers >> p) << peer.out;

    const fsrs::Parameters ours = optimiser::fit(h, optimiser::Part::all);
    const double our_loss = optimiser::measure(h, ours, optimiser::Part::all).log_loss;
    const double their_loss = optimiser::measure(h, theirs, optimiser::Part::all).log_loss;
    const double default_loss = optimiser::measure(h, fsrs::default_parameters, optimiser::Part::all).log_loss;
    std::cout << h.cards() << " cards, " << h.reviews << " reviews; log loss: ours " << our_loss << ", the binding's "
              << their_loss << ", the defaults' " << default_loss << "\nours:   " << parameters_text(ours)
              << "\ntheirs: " << parameters_text(theirs) << "\n";
    EXPECT_LE(our_loss, their_loss * 1.01);
}

INSTANTIATE_TEST_SUITE_P(
    Histories, OptimiserPeer,
    testing::Values(PeerCase{"SlowLearner", {.words = 300, .new_per_day = 10, .rate = 0.6, .schedule_noise = 0.3}, 60},
                    PeerCase{"FastLearnerAllGrades",
                             {.words = 400, .new_per_day = 15, .rate = 2.0, .all_grades = true, .schedule_noise = 0.3}, 200},
                    PeerCase{"TrainerLog", {.words = 0}, 0}),
    [](const auto &c) { return std::string(c.param.name); });

}  // namespace
