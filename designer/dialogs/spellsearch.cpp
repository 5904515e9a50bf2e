#include "designer/dialogs/spellsearch.h"

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

namespace qorlith::designer {

namespace {

using spell::Language;
using spell::SpellChecker;

constexpr qsizetype kAhead = 3; // words kept ready beyond the one shown

// The spelling thread: runs the jobs given to it one after another, from its first use to the
// end of the program.
class SpellingThread {
public:
    static SpellingThread& instance() {
        static SpellingThread thread;
        return thread;
    }
    void run(std::function<void()> job) {
        {
            const std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
        }
        wake_.notify_one();
    }
    ~SpellingThread() {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }

private:
    SpellingThread() : thread_([this] { loop(); }) {}
    void loop() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
                if (jobs_.empty())
                    return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            job();
        }
    }
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stop_ = false;
    std::thread thread_; // last: starts once the rest is made
};

std::mutex testingMutex;
QList<Language> pretendMissing; // under testingMutex

// The judge's empty functions filled with the spelling thread's checker's.
SpellJudge completed(SpellJudge judge) {
    if (!judge.misspelt)
        judge.misspelt = [](QStringView text) {
            return SpellChecker::forThisThread().misspelt(text);
        };
    if (!judge.suggestions)
        judge.suggestions = [](QStringView word) {
            return SpellChecker::forThisThread().suggestions(word);
        };
    if (!judge.isCorrect)
        judge.isCorrect = [](QStringView word) {
            return SpellChecker::forThisThread().isCorrect(word);
        };
    return judge;
}

// The ranges of a text after `edits` of it, those they overlap left out.
QList<spell::WordRange> moved(const QList<spell::WordRange>& ranges, const QList<TextEdit>& edits) {
    QList<spell::WordRange> out;
    for (const spell::WordRange& range : ranges)
        if (const std::optional<TextSpan> span = movedSpan(edits, {range.start, range.length}))
            out.append({span->start, span->length});
    return out;
}

} // namespace

QList<Language> missingLanguages() {
    auto answer = std::make_shared<std::promise<QList<Language>>>();
    std::future<QList<Language>> missing = answer->get_future();
    SpellingThread::instance().run([answer] {
        QList<Language> found;
        for (Language language : {Language::Russian, Language::English})
            if (!SpellChecker::forThisThread().hasLanguage(language))
                found.append(language);
        answer->set_value(found);
    });
    QList<Language> out = missing.get();
    const std::lock_guard testing(testingMutex);
    for (Language language : pretendMissing)
        if (!out.contains(language))
            out.append(language);
    return out;
}

void setMissingLanguagesForTesting(const QList<Language>& languages) {
    const std::lock_guard lock(testingMutex);
    pretendMissing = languages;
}

void prepareSpellingThread() {
    SpellingThread::instance().run([] {
        SpellChecker& checker = SpellChecker::forThisThread();
        checker.isCorrect(u"проверка");
        checker.isCorrect(u"check");
    });
}

// The search's state, shared by the dialog's thread and the spelling thread. The search runs as
// jobs of one step each, given to the spelling thread while there is work, so that other searches
// and questions are not kept waiting.
struct SpellSearch::State : std::enable_shared_from_this<SpellSearch::State> {
    std::mutex mutex;
    std::condition_variable result; // the dialog: a word found or the end
    DocumentModel doc;              // the copy searched, edits and all
    QList<SpellField> order;
    QList<Language> missing;
    SpellJudge judge;
    std::function<void()> changed;
    qsizetype fieldAt = 0;                         // the field of `order` searched
    qsizetype offset = 0;                          // where in its text the search goes on
    std::optional<QList<spell::WordRange>> ranges; // its misspelt words, once known
    bool stepSpoilt = false; // the field searched was edited while the search read it
    bool stepDated = false;  // words were dismissed meanwhile: its verdicts are not kept
    QList<SpellHit> found;
    bool recheck = false; // the words found are to be judged again before one is shown
    int dismissals = 0;   // times words were dismissed, so a recheck knows it is still current
    bool stop = false;
    bool scheduled = false; // a step is given to the spelling thread

    bool searched() const { return fieldAt >= order.size(); }
    bool idle() const { return searched() || found.size() >= kAhead; }
    // Gives the spelling thread a step while there is work and none is given yet; under `mutex`.
    void schedule();
    void work();
    void recheckFound(std::unique_lock<std::mutex>& lock);
    void searchStep(std::unique_lock<std::mutex>& lock);
    void tell() {
        result.notify_all();
        if (changed)
            changed();
    }
};

void SpellSearch::State::schedule() {
    if (scheduled || stop || (!recheck && idle()))
        return;
    scheduled = true;
    SpellingThread::instance().run([state = shared_from_this()] { state->work(); });
}

void SpellSearch::State::work() {
    std::unique_lock lock(mutex);
    scheduled = false;
    if (stop)
        return;
    if (recheck)
        recheckFound(lock);
    else if (!idle())
        searchStep(lock);
    schedule();
}

// `recheck` stays set until the words are judged, so that the dialog shows none of them before;
// it is left set when words were dismissed again meanwhile.
void SpellSearch::State::recheckFound(std::unique_lock<std::mutex>& lock) {
    const int asOf = dismissals;
    QStringList words;
    for (const SpellHit& hit : found)
        words << hit.word;
    lock.unlock();
    QStringList right;
    for (const QString& word : words)
        if (judge.isCorrect(word))
            right << word;
    lock.lock();
    found.removeIf([&](const SpellHit& hit) { return right.contains(hit.word); });
    recheck = dismissals != asOf;
    tell(); // the dialog waits for this
}

void SpellSearch::State::searchStep(std::unique_lock<std::mutex>& lock) {
    const SpellField field = order.at(fieldAt);
    const QString text = fieldText(doc, field);
    std::optional<QList<spell::WordRange>> known = ranges;
    const qsizetype from = offset;
    stepSpoilt = false;
    stepDated = false;
    lock.unlock();
    if (!known) {
        known = judge.misspelt(text);
        known->removeIf([&](const spell::WordRange& range) {
            const std::optional<Language> language =
                spell::languageOf(QStringView(text).mid(range.start, range.length));
            return language && missing.contains(*language);
        });
    }
    std::optional<SpellHit> hit;
    for (const spell::WordRange& range : *known) {
        if (range.start < from)
            continue;
        hit = SpellHit{field, {range.start, range.length}, text.mid(range.start, range.length), {}};
        hit->suggestions = judge.suggestions(hit->word);
        break;
    }
    lock.lock();
    if (stepSpoilt || stop)
        return; // read again as it is now
    if (hit) {
        // A word found as words were dismissed is asked about again (recheck) before it is shown.
        if (!stepDated)
            ranges = known;
        offset = hit->span.start + hit->span.length;
        found.append(*hit);
    } else {
        ++fieldAt;
        offset = 0;
        ranges.reset();
    }
    if (hit || searched())
        tell();
}

SpellSearch::SpellSearch(const DocumentModel& doc, int first, std::function<void()> changed,
                         const QList<Language>& missing, SpellJudge judge)
    : state_(std::make_shared<State>()) {
    state_->doc = doc;
    state_->order = walkOrder(doc, first);
    state_->missing = missing;
    state_->judge = completed(std::move(judge));
    state_->changed = std::move(changed);
    const std::lock_guard lock(state_->mutex);
    state_->schedule();
}

SpellSearch::~SpellSearch() {
    // A step under way ends without telling anyone; the state lives until it has.
    const std::lock_guard lock(state_->mutex);
    state_->stop = true;
    state_->changed = nullptr;
}

std::optional<SpellHit> SpellSearch::takeNext() {
    const std::lock_guard lock(state_->mutex);
    if (state_->found.isEmpty() || state_->recheck)
        return std::nullopt;
    SpellHit hit = state_->found.takeFirst();
    state_->schedule();
    return hit;
}

bool SpellSearch::ended() const {
    const std::lock_guard lock(state_->mutex);
    return state_->searched() && state_->found.isEmpty() && !state_->recheck;
}

bool SpellSearch::waitForNext(QDeadlineTimer deadline) {
    std::unique_lock lock(state_->mutex);
    const auto ready = [this] {
        return (!state_->found.isEmpty() || state_->searched()) && !state_->recheck;
    };
    while (!ready()) {
        if (deadline.hasExpired())
            return false;
        if (deadline.isForever())
            state_->result.wait(lock);
        else
            state_->result.wait_for(lock, std::chrono::milliseconds(deadline.remainingTime()));
    }
    return true;
}

void SpellSearch::edited(const QList<FieldEdit>& edits) {
    const std::lock_guard lock(state_->mutex);
    State& s = *state_;
    applyEdits(s.doc, edits);
    for (const FieldEdit& field : edits) {
        if (!s.searched() && s.order.at(s.fieldAt) == field.field) {
            s.stepSpoilt = true;
            s.offset = movedPosition(field.edits, s.offset);
            if (s.ranges)
                *s.ranges = moved(*s.ranges, field.edits);
        }
        QList<SpellHit> kept;
        for (SpellHit hit : std::as_const(s.found)) {
            const std::optional<TextSpan> span =
                hit.field == field.field ? movedSpan(field.edits, hit.span) : hit.span;
            if (span) {
                hit.span = *span;
                kept.append(hit);
            }
        }
        s.found = kept;
    }
    s.schedule();
}

void SpellSearch::wordsDismissed() {
    const std::lock_guard lock(state_->mutex);
    state_->recheck = true;
    ++state_->dismissals;
    // A word found before may have been dismissed since: the field searched is judged again.
    state_->stepDated = true;
    state_->ranges.reset();
    state_->schedule();
}

} // namespace qorlith::designer
