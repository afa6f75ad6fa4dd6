// The optimiser: histories from the deck, the first stabilities by a search
// on one number each, the rest by Adam with gradients in forward mode (each
// number carries its derivatives with respect to the 14 trained parameters
// through the model's formulas), and the measures of a fit.
#include "optimiser.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <random>
#include <span>
#include <tuple>

namespace review::optimiser {

namespace {

using fsrs::Grade;
using fsrs::Parameters;

// The parameters gradient descent moves: all but the first stabilities
// (fitted before) and w17-w19 (short-term steps, which whole days never take).
constexpr std::array<size_t, 14> trained = {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 20};
constexpr size_t trained_count = trained.size();

constexpr double learning_rate = 0.04;
constexpr double beta1 = 0.9, beta2 = 0.999, adam_epsilon = 1e-8;
constexpr int epochs = 5;
constexpr int32_t batch_reviews = 512;
constexpr uint64_t shuffle_seed = 20240101;

// A predicted recall is kept within these, as the log loss of a certain
// answer would otherwise be infinite.
constexpr double min_recall = 1e-4, max_recall = 1 - 1e-4;

// Second answers of one first grade that its first stability needs to be
// fitted rather than follow the others.
constexpr int32_t min_first_pairs = 8;
// The weight of the pull of ln S0 towards the default's, against the log
// loss of the second answers summed.
constexpr double prior_weight = 0.05;

// A number and its derivatives with respect to the trained parameters.
struct Dual {
    double v;
    std::array<double, trained_count> d{};
    Dual(double x = 0) : v(x) {}  // a constant, of no parameter
};

double value_of(const Dual &x) {
    return x.v;
}

// The result `v` whose derivatives are a d + b e (b may be 0 for none).
Dual combined(double v, double a, const Dual &x, double b, const Dual &y) {
    Dual r(v);
    for (size_t i = 0; i < trained_count; ++i) r.d[i] = a * x.d[i] + b * y.d[i];
    return r;
}
Dual scaled(double v, double a, const Dual &x) {
    Dual r(v);
    for (size_t i = 0; i < trained_count; ++i) r.d[i] = a * x.d[i];
    return r;
}

Dual operator+(const Dual &x, const Dual &y) {
    return combined(x.v + y.v, 1, x, 1, y);
}
Dual operator-(const Dual &x, const Dual &y) {
    return combined(x.v - y.v, 1, x, -1, y);
}
Dual operator-(const Dual &x) {
    return scaled(-x.v, -1, x);
}
Dual operator*(const Dual &x, const Dual &y) {
    return combined(x.v * y.v, y.v, x, x.v, y);
}
Dual operator/(const Dual &x, const Dual &y) {
    return combined(x.v / y.v, 1 / y.v, x, -x.v / (y.v * y.v), y);
}
Dual operator+(const Dual &x, double y) {
    Dual r = x;
    r.v += y;
    return r;
}
Dual operator+(double x, const Dual &y) {
    return y + x;
}
Dual operator-(const Dual &x, double y) {
    return x + -y;
}
Dual operator-(double x, const Dual &y) {
    return scaled(x - y.v, -1, y);
}
Dual operator*(const Dual &x, double y) {
    return scaled(x.v * y, y, x);
}
Dual operator/(const Dual &x, double y) {
    return x * (1 / y);
}
Dual operator/(double x, const Dual &y) {
    return scaled(x / y.v, -x / (y.v * y.v), y);
}
Dual exp(const Dual &x) {
    const double e = std::exp(x.v);
    return scaled(e, e, x);
}
// x^y = e^(y ln x).
Dual pow(const Dual &x, const Dual &y) {
    const double p = std::pow(x.v, y.v);
    return combined(p, p * y.v / x.v, x, p * std::log(x.v), y);
}

bool is_review(const Step &step, size_t at) {
    return at > 0 && step.elapsed_days > 0;
}

// Whether a review counts for `part`.
bool counts(const Step &step, Part part) {
    return part == Part::all || (part == Part::held_out) == step.held_out;
}

// The steps a fit on `part` may see of one card: for kept_in, those before
// the first held-out one.
std::span<const Step> seen(const Histories &h, size_t card, Part part) {
    std::span<const Step> steps(h.steps.data() + h.start[card], h.start[card + 1] - h.start[card]);
    if (part != Part::kept_in) return steps;
    size_t n = 0;
    while (n < steps.size() && !steps[n].held_out) ++n;
    return steps.first(n);
}

double recalled(Grade grade) {
    return grade == Grade::again ? 0 : 1;
}

double log_loss(double p, double y) {
    p = std::clamp(p, min_recall, max_recall);
    return -(y * std::log(p) + (1 - y) * std::log(1 - p));
}

// The ln S0 of first grade `g` whose forgetting curve best fits `groups`
// (elapsed days, second answers, of them recalled): the weighted log loss,
// with a weak pull towards `prior` (the default's), so that a few certain
// answers do not send S0 to a bound. A golden-section search within the bounds.
double best_first_stability(const fsrs::Formulas<double> &formulas,
                            const std::vector<std::tuple<int32_t, double, double>> &groups, size_t g, double prior) {
    const auto loss = [&](double x) {
        double total = prior_weight * (x - prior) * (x - prior);
        for (const auto &[days, count, right] : groups) {
            const double p = std::clamp(formulas.retrievability(days, std::exp(x)), min_recall, max_recall);
            total -= right * std::log(p) + (count - right) * std::log(1 - p);
        }
        return total;
    };
    double low = std::log(fsrs::parameter_bounds[g].first), high = std::log(fsrs::parameter_bounds[g].second);
    const double ratio = (std::sqrt(5.0) - 1) / 2;
    double a = high - ratio * (high - low), b = low + ratio * (high - low);
    double fa = loss(a), fb = loss(b);
    for (int i = 0; i < 80; ++i) {
        if (fa < fb) {
            high = b, b = a, fb = fa;
            a = high - ratio * (high - low), fa = loss(a);
        } else {
            low = a, a = b, fa = fb;
            b = low + ratio * (high - low), fb = loss(b);
        }
    }
    return (low + high) / 2;
}

// Makes S0 rise from Again to Easy and puts it into `w`. Fitted grades
// (weight > 0) that fall are pooled at their mean ln S0 weighted by their
// second answers (isotonic regression), so that a grade of few answers
// gives way to one of many; a grade not fitted takes its default scaled as
// the fitted ones moved on average, kept between its neighbours.
void order_first_stabilities(const std::array<double, 4> &weight, std::array<double, 4> x, fsrs::Parameters &w) {
    struct Pool {
        double sum, weight;
        size_t first, last;
    };
    std::vector<Pool> pools;
    double moved = 0, fitted = 0;
    for (size_t g = 0; g < 4; ++g) {
        if (weight[g] == 0) continue;
        moved += x[g] - std::log(w[g]);
        ++fitted;
        pools.push_back({x[g] * weight[g], weight[g], g, g});
        while (pools.size() > 1 && pools[pools.size() - 2].sum / pools[pools.size() - 2].weight > pools.back().sum / pools.back().weight) {
            const Pool last = pools.back();
            pools.pop_back();
            pools.back() = {pools.back().sum + last.sum, pools.back().weight + last.weight, pools.back().first, last.last};
        }
    }
    if (fitted == 0) return;
    for (const Pool &pool : pools)
        for (size_t g = pool.first; g <= pool.last; ++g)
            if (weight[g] > 0) x[g] = pool.sum / pool.weight;
    for (size_t g = 0; g < 4; ++g) {
        if (weight[g] == 0) {
            x[g] += moved / fitted;
            if (g > 0) x[g] = std::max(x[g], x[g - 1]);
            for (size_t above = g + 1; above < 4; ++above)
                if (weight[above] > 0) {
                    x[g] = std::min(x[g], x[above]);
                    break;
                }
        }
        w[g] = std::clamp(std::exp(x[g]), fsrs::parameter_bounds[g].first, fsrs::parameter_bounds[g].second);
    }
}

// Step 2: the first stability of each grade from the second answers.
void fit_first_stabilities(const Histories &h, Part part, Parameters &w) {
    // (grade, elapsed days) -> second answers, of them recalled.
    std::array<std::vector<std::tuple<int32_t, double, double>>, 4> groups;
    {
        std::array<std::vector<std::pair<int32_t, double>>, 4> pairs;
        for (size_t c = 0; c < h.cards(); ++c) {
            const std::span<const Step> steps = seen(h, c, part);
            if (steps.size() < 2 || steps[1].elapsed_days <= 0) continue;
            pairs[static_cast<size_t>(steps[0].grade) - 1].emplace_back(steps[1].elapsed_days, recalled(steps[1].grade));
        }
        for (size_t g = 0; g < 4; ++g) {
            std::sort(pairs[g].begin(), pairs[g].end());
            for (const auto &[days, y] : pairs[g]) {
                if (groups[g].empty() || std::get<0>(groups[g].back()) != days) groups[g].emplace_back(days, 0, 0);
                std::get<1>(groups[g].back()) += 1;
                std::get<2>(groups[g].back()) += y;
            }
        }
    }
    const fsrs::Formulas<double> formulas(w);
    std::array<double, 4> weight{};  // second answers of each fitted grade; 0: not fitted
    std::array<double, 4> x{};       // ln S0 of each grade
    for (size_t g = 0; g < 4; ++g) {
        double n = 0;
        for (const auto &group : groups[g]) n += std::get<1>(group);
        x[g] = std::log(w[g]);
        if (n < min_first_pairs) continue;
        weight[g] = n;
        x[g] = best_first_stability(formulas, groups[g], g, std::log(w[g]));
    }
    order_first_stabilities(weight, x, w);
}

// Adds the log loss of one card's reviews of `part` and its gradient.
void add_card(const fsrs::Formulas<Dual> &f, std::span<const Step> steps, Part part,
              std::array<double, trained_count> &gradient, double &loss, int32_t &reviews) {
    fsrs::MemoryOf<Dual> memory = f.first_memory(steps[0].grade);
    for (size_t i = 1; i < steps.size(); ++i) {
        const Dual recall = f.retrievability(steps[i].elapsed_days, memory.stability);
        if (is_review(steps[i], i) && counts(steps[i], part)) {
            const double y = recalled(steps[i].grade);
            loss += log_loss(recall.v, y);
            ++reviews;
            if (recall.v > min_recall && recall.v < max_recall) {
                const double slope = (recall.v - y) / (recall.v * (1 - recall.v));
                for (size_t k = 0; k < trained_count; ++k) gradient[k] += slope * recall.d[k];
            }
        }
        memory = f.next_memory_at(memory, recall, steps[i].grade);
    }
}

// The reviews of `part` among one card's steps.
int32_t reviews_in(std::span<const Step> steps, Part part) {
    int32_t n = 0;
    for (size_t i = 1; i < steps.size(); ++i) n += is_review(steps[i], i) && counts(steps[i], part) ? 1 : 0;
    return n;
}

// The class of a count: 0 for 0, then 1, 2, 3-4, 5-8, ... (its bit width).
size_t size_class(int64_t n) {
    size_t c = 0;
    while (n > 0) ++c, n >>= 1;
    return c;
}

}  // namespace

void Histories::add(const std::vector<Step> &history) {
    if (history.empty()) return;
    for (size_t i = 0; i < history.size(); ++i) reviews += is_review(history[i], i) ? 1 : 0;
    steps.insert(steps.end(), history.begin(), history.end());
    start.push_back(steps.size());
}

void hold_out_latest(Histories &h, const std::vector<size_t> &order, double share) {
    const auto kept = static_cast<int32_t>(std::ceil(h.reviews * (1 - share)));
    int32_t seen_reviews = 0;
    h.held_out_reviews = 0;
    std::vector<bool> first(h.steps.size(), false);
    for (size_t c = 0; c < h.cards(); ++c) first[h.start[c]] = true;
    for (size_t at : order) {
        Step &step = h.steps[at];
        const bool review = !first[at] && step.elapsed_days > 0;
        step.held_out = seen_reviews >= kept;
        if (review) {
            if (step.held_out) ++h.held_out_reviews;
            ++seen_reviews;
        }
    }
}

Histories histories_of(const Deck &deck) {
    const std::vector<Deck::Taken> &answers = deck.answers();
    std::vector<uint32_t> matched;
    matched.reserve(answers.size());
    for (size_t i = 0; i < answers.size(); ++i)
        if (answers[i].word >= 0) matched.push_back(static_cast<uint32_t>(i));
    const auto when = [&](uint32_t i) { return std::tuple(answers[i].moment.day, answers[i].moment.second, i); };
    const auto card_of = [&](uint32_t i) { return std::pair(answers[i].word, answers[i].direction); };
    std::sort(matched.begin(), matched.end(), [&](uint32_t a, uint32_t b) {
        return std::tuple(card_of(a), when(a)) < std::tuple(card_of(b), when(b));
    });

    Histories h;
    h.steps.reserve(matched.size());
    std::vector<Step> history;
    for (size_t k = 0; k < matched.size(); ++k) {
        const Deck::Taken &a = answers[matched[k]];
        if (k > 0 && card_of(matched[k - 1]) != card_of(matched[k])) {
            h.add(history);
            history.clear();
        }
        const int32_t elapsed = history.empty() ? 0 : a.moment.day - answers[matched[k - 1]].moment.day;
        history.push_back({elapsed, a.grade, false});
    }
    h.add(history);

    // The steps by date: matched is by card, each card's steps in date order.
    std::vector<size_t> order(matched.size());
    for (size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return when(matched[a]) < when(matched[b]); });
    hold_out_latest(h, order, held_out_share);
    return h;
}

Measure measure(const Histories &h, const Parameters &w, Part part) {
    const fsrs::Formulas<double> f(w);
    // Per bin: reviews, predicted recall and recalled, summed.
    constexpr size_t day_classes = 32, answer_classes = 32, lapse_classes = 4;
    std::vector<std::array<double, 3>> bins(day_classes * answer_classes * lapse_classes);
    Measure m;
    double loss = 0;
    for (size_t c = 0; c < h.cards(); ++c) {
        const std::span<const Step> steps = seen(h, c, Part::all);
        fsrs::Memory memory = f.first_memory(steps[0].grade);
        int32_t lapses = 0;
        for (size_t i = 1; i < steps.size(); ++i) {
            const double recall = f.retrievability(steps[i].elapsed_days, memory.stability);
            if (is_review(steps[i], i) && counts(steps[i], part)) {
                const double y = recalled(steps[i].grade);
                loss += log_loss(recall, y);
                ++m.reviews;
                const size_t bin = (std::min(size_class(steps[i].elapsed_days), day_classes - 1) * answer_classes +
                                    std::min(size_class(static_cast<int64_t>(i)), answer_classes - 1)) *
                                       lapse_classes +
                                   std::min<size_t>(static_cast<size_t>(lapses), lapse_classes - 1);
                bins[bin][0] += 1;
                bins[bin][1] += recall;
                bins[bin][2] += y;
            }
            if (steps[i].grade == Grade::again) ++lapses;
            memory = f.next_memory_at(memory, recall, steps[i].grade);
        }
    }
    if (m.reviews == 0) return m;
    double squares = 0;
    for (const auto &[n, predicted, actual] : bins)
        if (n > 0) squares += n * std::pow(predicted / n - actual / n, 2);
    m.log_loss = loss / m.reviews;
    m.rmse_bins = std::sqrt(squares / m.reviews);
    return m;
}

Parameters fit(const Histories &h, Part part, const Progress &progress) {
    Parameters w = fsrs::default_parameters;
    fit_first_stabilities(h, part, w);

    std::vector<size_t> cards;
    std::vector<int32_t> card_reviews(h.cards());
    for (size_t c = 0; c < h.cards(); ++c) {
        card_reviews[c] = reviews_in(seen(h, c, part), part);
        if (card_reviews[c] > 0) cards.push_back(c);
    }
    int64_t total_reviews = 0;
    for (size_t c : cards) total_reviews += card_reviews[c];
    if (total_reviews == 0) return w;
    const int64_t batches_per_epoch = (total_reviews + batch_reviews - 1) / batch_reviews;
    const int64_t total_steps = batches_per_epoch * epochs;

    std::array<double, trained_count> m{}, v{};
    std::mt19937_64 random(shuffle_seed);
    int64_t step = 0;
    const auto adam_step = [&](const std::array<double, trained_count> &gradient) {
        ++step;
        const double rate = learning_rate * 0.5 * (1 + std::cos(std::numbers::pi * static_cast<double>(step - 1) /
                                                                 static_cast<double>(total_steps)));
        const double correction1 = 1 - std::pow(beta1, static_cast<double>(step));
        const double correction2 = 1 - std::pow(beta2, static_cast<double>(step));
        for (size_t k = 0; k < trained_count; ++k) {
            m[k] = beta1 * m[k] + (1 - beta1) * gradient[k];
            v[k] = beta2 * v[k] + (1 - beta2) * gradient[k] * gradient[k];
            const size_t p = trained[k];
            w[p] -= rate * (m[k] / correction1) / (std::sqrt(v[k] / correction2) + adam_epsilon);
            w[p] = std::clamp(w[p], fsrs::parameter_bounds[p].first, fsrs::parameter_bounds[p].second);
        }
        if (progress) progress(std::min(step, total_steps), total_steps);
    };

    for (int epoch = 0; epoch < epochs; ++epoch) {
        std::shuffle(cards.begin(), cards.end(), random);
        // Each epoch in batches_per_epoch batches of about equal reviews.
        const double per_batch = static_cast<double>(total_reviews) / static_cast<double>(batches_per_epoch);
        size_t next = 0;
        int64_t taken = 0;  // reviews of this epoch's batches so far
        for (int64_t b = 0; b < batches_per_epoch; ++b) {
            std::array<Dual, fsrs::parameter_count> dual_w;
            for (size_t p = 0; p < w.size(); ++p) dual_w[p] = Dual(w[p]);
            for (size_t k = 0; k < trained_count; ++k) dual_w[trained[k]].d[k] = 1;
            const fsrs::Formulas<Dual> f(dual_w);
            std::array<double, trained_count> gradient{};
            double loss = 0;
            int32_t reviews = 0;
            const bool last = b + 1 == batches_per_epoch;
            while (next < cards.size() && (last || static_cast<double>(taken + reviews) < per_batch * static_cast<double>(b + 1)))
                add_card(f, seen(h, cards[next++], part), part, gradient, loss, reviews);
            taken += reviews;
            if (reviews == 0) continue;
            for (double &g : gradient) g /= reviews;
            adam_step(gradient);
        }
    }
    return w;
}

Outcome tune(const Histories &h, const Progress &progress) {
    Outcome outcome;
    const auto half = [&](int64_t offset) -> Progress {
        if (!progress) return {};
        return [&progress, offset](int64_t done, int64_t total) { progress(offset * total + done, 2 * total); };
    };
    const Parameters check = fit(h, Part::kept_in, half(0));
    outcome.defaults_held_out = measure(h, fsrs::default_parameters, Part::held_out);
    outcome.fitted_held_out = measure(h, check, Part::held_out);
    outcome.fitted_kept = outcome.fitted_held_out.log_loss < outcome.defaults_held_out.log_loss;
    if (outcome.fitted_kept) outcome.kept = fit(h, Part::all, half(1));
    if (progress) progress(1, 1);
    outcome.defaults_all = measure(h, fsrs::default_parameters, Part::all);
    outcome.fitted_all = measure(h, outcome.fitted_kept ? outcome.kept : check, Part::all);
    return outcome;
}

}  // namespace review::optimiser
