/*
 * Reads the document again while keeping the reader's tabs. The section tabs and the front index
 * are noted first, since the read replaces the titles they are compared with. A failed read
 * returns before the contents or tabs are touched here; after a good one the contents are rebuilt,
 * matching tabs reopened and one page brought to the front.
 */
#include "viewer/follow/reload.h"

#include "core/coreUnit.h"
#include "ui/doctext.h"
#include "viewer/frmMainUnit.h"
#include "viewer/pages/frmPageUnit.h"

#include <exception>

namespace qorlith {

namespace {

struct OpenTab {
    int section;
    DocText title;
};

// The section tabs, in order (tab i + 1 is entry i).
QList<OpenTab> sectionTabs(const TfrmMain& main) {
    QList<OpenTab> tabs;
    for (qsizetype i = 1; i < main.Pages.size(); ++i) {
        const auto* page = qobject_cast<const TfrmPage*>(main.Pages[i]);
        const int s = page ? page->SectionIndex : -1;
        // A page of another kind still gets an entry, with section -1, so that entry i keeps
        // standing for tab i + 1.
        tabs.append({s, s >= 0 && s < SectionTitles.size() ? SectionTitles[s] : DocText()});
    }
    return tabs;
}

// LoadDocument's not-a-document report, silenced while it lives.
class SilentReports {
public:
    // The reporter is saved before it is cleared, so the destructor can put it back even when the
    // read throws.
    SilentReports() : saved_(notDocumentReporterNow()) { setNotDocumentReporter(nullptr); }
    ~SilentReports() { setNotDocumentReporter(saved_); }
    SilentReports(const SilentReports&) = delete;
    SilentReports& operator=(const SilentReports&) = delete;

private:
    std::function<void()> saved_;
};

bool readSilently(TfrmMain& main, const QString& path) {
    const SilentReports silent;
    try {
        return main.readDocument(path);
    } catch (const std::exception&) {
        return false; // a template or a picture that cannot be read: the old content stays
    }
}

} // namespace

bool reloadDocument(TfrmMain& main, const QString& path) {
    const QList<OpenTab> tabs = sectionTabs(main);
    const int front = main.TabControl->currentIndex();
    if (!readSilently(main, path))
        return false;
    main.BuildContents();
    int frontSection = -1; // the contents
    for (qsizetype i = 0; i < tabs.size(); ++i) {
        const OpenTab& tab = tabs[i];
        if (tab.section < 0 || tab.section >= SectionTitles.size() ||
            SectionTitles[tab.section] != tab.title)
            continue;
        main.showSectionPage(tab.section, docToUi(tab.title));
        // The last kept tab not right of the old front wins: with tab 3 in front and tabs 1, 2 and
        // 4 kept, tab 2's section is chosen.
        if (i + 1 <= front)
            frontSection = tab.section;
    }
    if (frontSection < 0)
        main.showContentsPage();
    else
        main.showSectionPage(frontSection, docToUi(SectionTitles[frontSection]));
    return true;
}

} // namespace qorlith
