#include "spell/spelling.h"

#include "spell/spellwords.h"

#include <QHash>
#include <QMutex>
#include <QSet>
#include <algorithm>
#include <atomic>
#include <enchant.h>
#include <future>
#include <memory>

namespace qorlith::spell {

using detail::Script;

namespace {

// The words the author skipped or added, for every thread, kept case-folded; a change moves the
// generation on, so each thread's cached verdicts are dropped.
struct AcceptedWords {
    QMutex lock;
    QSet<QString> words;
    std::atomic<quint64> generation{0};
};

AcceptedWords& accepted() {
    static AcceptedWords words;
    return words;
}

bool isAccepted(const QString& word) {
    AcceptedWords& a = accepted();
    const QString key = word.toCaseFolded();
    const QMutexLocker locker(&a.lock);
    return a.words.contains(key);
}

void accept(const QString& word) {
    AcceptedWords& a = accepted();
    {
        const QMutexLocker locker(&a.lock);
        a.words.insert(word.toCaseFolded());
    }
    a.generation.fetch_add(1);
}

// One broker and its two dictionaries (either may be missing).
struct Dictionaries {
    EnchantBroker* broker = nullptr;
    EnchantDict* dict[2] = {nullptr, nullptr};

    Dictionaries() {
        // Brokers are made one at a time: enchant loads its providers while making one.
        static QMutex making;
        const QMutexLocker locker(&making);
        broker = enchant_broker_init();
        if (!broker)
            return;
        const char* tags[2] = {"ru_RU", "en_US"};
        // Tests name the languages to do without, as on a system missing their dictionaries.
        const QByteArray without = qgetenv("QORLITH_SPELL_WITHOUT");
        for (int i = 0; i < 2; ++i) {
            if (without.split(',').contains(tags[i]))
                continue;
            enchant_broker_set_ordering(broker, tags[i], "hunspell");
            dict[i] = enchant_broker_request_dict(broker, tags[i]);
        }
    }
    ~Dictionaries() {
        for (EnchantDict* d : dict)
            if (d)
                enchant_broker_free_dict(broker, d);
        if (broker)
            enchant_broker_free(broker);
    }
    Dictionaries(const Dictionaries&) = delete;
    Dictionaries& operator=(const Dictionaries&) = delete;

    EnchantDict* of(Script script) const {
        return script == Script::Cyrillic ? dict[0] : script == Script::Latin ? dict[1] : nullptr;
    }
};

std::unique_ptr<Dictionaries> loadDictionaries() {
    return std::make_unique<Dictionaries>();
}

bool dictionaryKnows(EnchantDict* dict, const QString& word) {
    const QByteArray utf8 = word.toUtf8();
    return enchant_dict_check(dict, utf8.constData(), utf8.size()) == 0;
}

QStringList dictionarySuggestions(EnchantDict* dict, const QString& word) {
    const QByteArray utf8 = word.toUtf8();
    size_t count = 0;
    char** list = enchant_dict_suggest(dict, utf8.constData(), utf8.size(), &count);
    QStringList out;
    for (size_t i = 0; i < count; ++i)
        out.append(QString::fromUtf8(list[i]));
    if (list)
        enchant_dict_free_string_list(dict, list);
    return out;
}

} // namespace

struct SpellChecker::State {
    std::future<std::unique_ptr<Dictionaries>> loading;
    std::unique_ptr<Dictionaries> dicts;
    QHash<QString, bool> verdicts;
    quint64 generation = 0;

    Dictionaries& ready() {
        if (!dicts)
            dicts = loading.valid() ? loading.get() : loadDictionaries();
        return *dicts;
    }
    // The verdict on one part of a word (letters of one script, in spelling form).
    bool partIsCorrect(const QString& part) {
        const Script script = detail::scriptOf(part);
        if (script == Script::Mixed) // wrong, unless nothing can be checked at all
            return !ready().dict[0] && !ready().dict[1];
        EnchantDict* dict = ready().of(script);
        return !dict || dictionaryKnows(dict, part);
    }
    bool check(const QString& word);
    QStringList suggest(const QString& word);
};

// A word is checked whole, its hyphen-joined parts together ("кто-нибудь"); one mixing Cyrillic
// and Latin letters anywhere ("Пpивет" with a Latin "p", "PDF-файл") is wrong.
bool SpellChecker::State::check(const QString& word) {
    return partIsCorrect(word);
}

QStringList SpellChecker::State::suggest(const QString& word) {
    Script script = detail::scriptOf(word);
    QString asked = word;
    if (script == Script::Mixed) {
        // Most often a letter of the other alphabet that looks the same: write it in the script
        // most of the word's letters have.
        const qsizetype latin = std::count_if(word.begin(), word.end(), [](QChar c) {
            return c.isLetter() && c.script() == QChar::Script_Latin;
        });
        script = latin * 2 > word.size() ? Script::Latin : Script::Cyrillic;
        asked = detail::inOneScript(word, script);
        if (asked.isEmpty())
            return {};
    }
    EnchantDict* dict = ready().of(script);
    if (!dict)
        return {};
    QStringList found = orderSuggestions(asked, dictionarySuggestions(dict, asked));
    if (asked != word && dictionaryKnows(dict, asked)) {
        found.removeAll(asked);
        found.prepend(asked);
    }
    return found;
}

SpellChecker& SpellChecker::forThisThread() {
    thread_local SpellChecker checker;
    return checker;
}

SpellChecker::SpellChecker() : state_(new State) {}

SpellChecker::~SpellChecker() {
    delete state_;
}

bool SpellChecker::hasLanguage(Language language) const {
    return state_->ready().of(language == Language::Russian ? Script::Cyrillic : Script::Latin);
}

bool SpellChecker::isCorrect(QStringView word) {
    const QString form = detail::spellingForm(word);
    if (form.isEmpty())
        return true;
    const quint64 generation = accepted().generation.load();
    if (generation != state_->generation) {
        state_->verdicts.clear();
        state_->generation = generation;
    }
    const auto cached = state_->verdicts.constFind(form);
    if (cached != state_->verdicts.constEnd())
        return *cached;
    const bool right = isAccepted(form) || state_->check(form);
    if (state_->verdicts.size() > 100000)
        state_->verdicts.clear();
    state_->verdicts.insert(form, right);
    return right;
}

QList<WordRange> SpellChecker::misspelt(QStringView text) {
    QList<WordRange> out;
    for (const WordRange& w : checkedWords(text))
        if (!isCorrect(text.mid(w.start, w.length)))
            out.append(w);
    return out;
}

QStringList SpellChecker::suggestions(QStringView word) {
    const QString form = detail::spellingForm(word);
    return form.isEmpty() ? QStringList() : state_->suggest(form);
}

void ignoreAll(const QString& word) {
    accept(detail::spellingForm(word));
}

void addToDictionary(const QString& word) {
    const QString form = detail::spellingForm(word);
    accept(form);
    const Script script = detail::scriptOf(form);
    if (EnchantDict* dict = SpellChecker::forThisThread().state_->ready().of(script)) {
        const QByteArray utf8 = form.toUtf8();
        enchant_dict_add(dict, utf8.constData(), utf8.size());
    }
}

void preloadDictionaries() {
    SpellChecker::State& state = *SpellChecker::forThisThread().state_;
    if (!state.dicts && !state.loading.valid())
        state.loading = std::async(std::launch::async, loadDictionaries);
}

} // namespace qorlith::spell
