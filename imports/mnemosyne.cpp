#include "mnemosyne.h"

#include <array>
#include <unordered_map>

namespace imports {
namespace {

constexpr int64_t repetition_event = 9;

// The memory model's grade nearest to Mnemosyne's 0 to 5: 0 and 1 forgotten
// (Again); 2, barely right, and 3, right with much effort, both Hard; 4,
// right with some effort, Good; 5, effortless, Easy.
uint8_t model_grade(int64_t grade) {
    static constexpr std::array<uint8_t, 6> nearest{1, 1, 2, 2, 3, 4};
    return nearest[static_cast<size_t>(grade)];
}
// The log entries of a card set that add a fact.
constexpr std::string_view added_fact = "16";

// A fact's pair from its data: the key and value of each of its fields.
struct FactPair {
    std::string front, back, meaning;
    void take(std::string_view key, std::string_view value) {
        if (key == "f") front = value;
        if (key == "b") back = value;
        if (key == "m_1") meaning = value;
    }
    std::vector<std::string> row() const { return {front, back.empty() ? meaning : back}; }
};

// A fact view's id is the card type's and the view's, "2.1" or "2.2": the
// second view asks from the back.
bool reverse_view(std::string_view fact_view) { return fact_view.size() >= 2 && fact_view.substr(fact_view.size() - 2) == ".2"; }

}  // namespace

bool is_mnemosyne(const SqliteFile &db) {
    return db.has_table("facts", {"_id"}) && db.has_table("data_for_fact", {"_fact_id", "key", "value"}) &&
           db.has_table("cards", {"id", "_fact_id", "fact_view_id"}) &&
           db.has_table("log", {"event_type", "timestamp", "object_id", "grade"});
}

ImportedList read_mnemosyne(const SqliteFile &db) {
    ImportedList list;
    list.kind = "a Mnemosyne collection";
    list.html = true;
    std::unordered_map<int64_t, size_t> row_of_fact;
    std::vector<FactPair> facts;
    db.each("SELECT _id FROM facts ORDER BY _id", [&](const SqlRow &row) {
        row_of_fact.emplace(row.integer(0), facts.size());
        facts.emplace_back();
    });
    db.each("SELECT _fact_id, key, value FROM data_for_fact", [&](const SqlRow &row) {
        if (const auto fact = row_of_fact.find(row.integer(0)); fact != row_of_fact.end())
            facts[fact->second].take(row.text(1), row.text(2));
    });
    for (const FactPair &fact : facts) list.rows.push_back(fact.row());
    struct Card {
        size_t row;
        bool reverse;
    };
    std::unordered_map<std::string, Card> cards;
    db.each("SELECT id, _fact_id, fact_view_id FROM cards", [&](const SqlRow &row) {
        if (const auto fact = row_of_fact.find(row.integer(1)); fact != row_of_fact.end())
            cards.emplace(std::string(row.text(0)), Card{fact->second, reverse_view(row.text(2))});
    });
    db.each("SELECT timestamp, object_id, grade FROM log WHERE event_type = " + std::to_string(repetition_event) + " ORDER BY _id",
            [&](const SqlRow &row) {
                const auto card = cards.find(std::string(row.text(1)));
                const int64_t grade = row.integer(2);
                if (card == cards.end() || grade < 0 || grade > 5) return;  // -1: not yet learned
                list.answers.push_back({card->second.row, row.integer(0), card->second.reverse, model_grade(grade)});
            });
    return list;
}

bool is_mnemosyne_cards(const XmlDocument &cards) { return is_element(cards.root(), "openSM2sync"); }

ImportedList read_mnemosyne_cards(const XmlDocument &cards) {
    ImportedList list;
    list.kind = "a Mnemosyne card set";
    list.html = true;
    each_child(cards.root(), "log", [&](const xmlNode *entry) {
        if (attribute(entry, "type") != added_fact) return;
        FactPair fact;
        for (const xmlNode *field = entry->children; field != nullptr; field = field->next)
            if (field->type == XML_ELEMENT_NODE) fact.take(reinterpret_cast<const char *>(field->name), text_in(field));
        list.rows.push_back(fact.row());
    });
    return list;
}

}  // namespace imports
