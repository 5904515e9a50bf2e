#include "spell/spelling.h"

namespace qorlith::spell {

struct SpellChecker::State {};

QList<WordRange> checkedWords(QStringView) {
    return {};
}

SpellChecker& SpellChecker::forThisThread() {
    thread_local SpellChecker checker;
    return checker;
}

SpellChecker::SpellChecker() : state_(new State) {}

SpellChecker::~SpellChecker() {
    delete state_;
}

bool SpellChecker::hasLanguage(Language) const {
    return false;
}

bool SpellChecker::isCorrect(QStringView) {
    return true;
}

QList<WordRange> SpellChecker::misspelt(QStringView) {
    return {};
}

QStringList SpellChecker::suggestions(QStringView) {
    return {};
}

void ignoreAll(const QString&) {}

void addToDictionary(const QString&) {}

void preloadDictionaries() {}

} // namespace qorlith::spell
