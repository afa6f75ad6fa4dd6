// Fits the memory model's 21 parameters to one learner's review log, as the
// published FSRS optimiser does, on whole days without short-term steps:
//   1. the answers, matched to cards as the deck matches them, become one
//      history a card (word and direction), in date order; the latest 20 %
//      of the reviews (answers after a day or more) by date are held out;
//   2. from the defaults, the first stabilities w0-w3: for each first grade,
//      the S0 whose forgetting curve best fits the recall of the second
//      answers, grouped by the days between the two (weighted log loss);
//      grades with too few second answers follow the fitted ones, scaled
//      from the defaults, and S0 does not fall from Again to Easy (fitted
//      grades out of order pooled at their weighted mean);
//   3. the other parameters by gradient descent (Adam, mini-batches of about
//      512 reviews, 5 epochs, learning rate 0.04 falling along a cosine) on
//      the log loss of every review after a day or more, each kept within
//      its published bounds after every step. The gradients come from the
//      model's own formulas (fsrs.h) run on numbers that carry their
//      derivatives. w17-w19, of short-term steps, stay as they are;
//   4. the fit is kept only when it predicts the held-out reviews better
//      (lower log loss) than the defaults; it is then fitted again on every
//      review, and those parameters are the ones kept.
#ifndef REVIEW_OPTIMISER_H
#define REVIEW_OPTIMISER_H

#include "fsrs.h"
#include "schedule.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace review::optimiser {

// The reviews after a day or more that a fit needs at least.
inline constexpr int32_t min_reviews = 400;
// The share of the reviews, the latest by date, held out from the check fit.
inline constexpr double held_out_share = 0.2;

// One answer of a card's history: the whole days since the answer before
// (0 for the first), its grade, and whether it is among the held-out ones.
struct Step {
    int32_t elapsed_days;
    fsrs::Grade grade;
    bool held_out;
};

// Every card's answers in date order: card c's are steps[start[c]] to
// steps[start[c + 1]] - 1.
struct Histories {
    std::vector<Step> steps;
    std::vector<size_t> start{0};
    int32_t reviews = 0;           // steps after a day or more, not first ones
    int32_t held_out_reviews = 0;  // those of them held out

    size_t cards() const { return start.size() - 1; }
    void add(const std::vector<Step> &history);
};

// The histories of the deck's answers that match a card, each card's in
// date order (answers of one moment in log order), the latest
// `held_out_share` of all reviews by date (then log order) held out.
Histories histories_of(const Deck &deck);

// Marks the latest `share` of the reviews of `histories` as held out, by
// their place in `order` (one number a step: the steps sorted by date).
void hold_out_latest(Histories &histories, const std::vector<size_t> &order, double share);

// Which reviews a fit or a measure takes.
enum class Part { kept_in, held_out, all };

// How well parameters predict reviews: the mean log loss and RMSE(bins),
// the root of the mean, over bins weighted by their reviews, of the squared
// difference between the mean predicted recall and the share recalled; a
// bin is the reviews of one class of elapsed days (powers of two), of
// answers before (1, 2, 3-4, 5-8, ...) and of lapses before (0, 1, 2, 3+).
struct Measure {
    double log_loss = 0;
    double rmse_bins = 0;
    int32_t reviews = 0;
};
Measure measure(const Histories &histories, const fsrs::Parameters &w, Part part);

// Called now and then with the work done and the work in all.
using Progress = std::function<void(int64_t done, int64_t total)>;

// Fits the parameters to the reviews of `part` (kept_in or all), from the
// defaults, as steps 2 and 3 above.
fsrs::Parameters fit(const Histories &histories, Part part, const Progress &progress = {});

// What tuning gave.
struct Outcome {
    Measure defaults_held_out, fitted_held_out;  // the check fit, on the held-out reviews
    // On every review: the defaults, and the fit (the one on every review
    // when kept, else the check fit).
    Measure defaults_all, fitted_all;
    bool fitted_kept = false;  // the check fit predicts the held-out reviews better
    fsrs::Parameters kept = fsrs::default_parameters;
};

// Steps 2 to 4 on histories of at least `min_reviews` reviews.
Outcome tune(const Histories &histories, const Progress &progress = {});

}  // namespace review::optimiser

#endif
