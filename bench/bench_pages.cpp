// Measures the viewer's pages on documents of many records, each in a process of its own started
// with the real viewer's start (StartViewer with the document's path, recent documents in a
// temporary folder), which ends once the page is painted:
//   the contents page of 200,000 empty sections: from the start to its first paint, and the peak
//     memory of the process, as ratios to the targets (1 s, 200 MB);
//   a section page of 300,000 items (headers, texts and picture captions): from the click on its
//     row to its first paint, as a ratio to the target (1 s), and the keys End, Home, Page Down,
//     Down and Tab on it, each until painted again (target 100 ms);
// each beside the same for 1,000 sections or items. The best of three processes.
// Usage: qorlith_bench_pages
#include "bench/benchdoc.h"
#include "core/coreUnit.h"
#include "ui/app.h"
#include "viewer/frmMainUnit.h"
#include "viewer/pages/frmArticlesUnit.h"
#include "viewer/pages/frmPageUnit.h"
#include "viewer/viewer.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

using namespace bench;

namespace {

// Handles events until `page`'s client area has painted.
double untilPainted(QWidget* area, const QElapsedTimer& since) {
    struct PaintSeen : QObject {
        bool seen = false;
        bool eventFilter(QObject*, QEvent* event) override {
            seen = seen || event->type() == QEvent::Paint;
            return false;
        }
    } filter;
    area->installEventFilter(&filter);
    area->update();
    while (!filter.seen)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    area->removeEventFilter(&filter);
    return seconds(since);
}

// The child: shows the document, prints "seconds peak-MB" for the contents page and, with
// `keys`, the seconds of the section page and of each key.
int child(const QString& path, bool keys, int argc, char** argv) {
    qorlith::Application app(argc, argv, QStringLiteral("ЦРХ"));
    qorlith::setDataFolderForTesting(QFileInfo(path).dir().filePath(QStringLiteral("Data")));
    QElapsedTimer t;
    t.start();
    std::unique_ptr<TfrmMain> main = StartViewer({path});
    const double contents = untilPainted(frmArticles->client()->viewport(), t);
    std::printf("%.4f %.1f", contents, double(statusKb("VmHWM:")) / 1024);
    if (keys) {
        t.restart();
        frmArticles->openSection(0);
        auto* page = qobject_cast<TfrmPage*>(main->frontPage());
        std::printf(" %.4f", untilPainted(page->client()->viewport(), t));
        for (int key : {Qt::Key_End, Qt::Key_Home, Qt::Key_PageDown, Qt::Key_Down, Qt::Key_Tab}) {
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : page;
            t.restart();
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(target, &press);
            std::printf(" %.4f", untilPainted(page->client()->viewport(), t));
        }
    }
    std::printf("\n");
    return 0;
}

QList<double> runChild(const QString& self, const QString& path, bool keys, const QString& xdg) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const char* name :
         {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
        env.insert(QString::fromLatin1(name), xdg + QLatin1Char('/') + QString::fromLatin1(name));
    p.setProcessEnvironment(env);
    p.start(self, {keys ? QStringLiteral("--keys") : QStringLiteral("--contents"), path});
    if (!p.waitForFinished(600000) || p.exitCode() != 0)
        return {};
    QList<double> out;
    for (const QByteArray& f : p.readAllStandardOutput().trimmed().split(' '))
        out.append(f.toDouble());
    return out;
}

// The best of `rounds` runs, field by field.
QList<double> best(int rounds, const std::function<QList<double>()>& run) {
    QList<double> b;
    for (int r = 0; r < rounds; ++r) {
        const QList<double> got = run();
        if (got.isEmpty())
            return {};
        if (b.isEmpty())
            b = got;
        for (qsizetype i = 0; i < b.size() && i < got.size(); ++i)
            b[i] = std::min(b[i], got[i]);
    }
    return b;
}

void emptySections(int count) {
    SectionTitles.clear();
    SectionItems.clear();
    for (int s = 0; s < count; ++s) {
        SectionTitles.append("\xd0\xe0\xe7\xe4\xe5\xeb " + QByteArray::number(s)); // "Раздел N"
        SectionItems.append(QList<DocumentItem>());
    }
}

// One section of `count` items: a header every 50, a picture caption every 10, texts between.
void longSection(int count) {
    SectionTitles = {"\xc4\xeb\xe8\xed\xed\xfb\xe9"}; // "Длинный"
    QList<DocumentItem> items;
    items.reserve(count);
    const DocText text = "\xd2\xe5\xea\xf1\xf2 \xe0\xe1\xe7\xe0\xf6\xe0 "; // "Текст абзаца "
    for (int j = 0; j < count; ++j) {
        const QByteArray n = QByteArray::number(j);
        if (j % 50 == 0)
            items.append({ikHeader, "\xc7\xe0\xe3\xee\xeb\xee\xe2\xee\xea " + n, 0});
        else if (j % 10 == 0)
            items.append({ikPicture, "\xcf\xee\xe4\xef\xe8\xf1\xfc " + n, 0});
        else
            items.append({ikText, text + n, 0});
    }
    SectionItems = {items};
}

QString save(const QString& folder, const char* name) {
    const QString path = QDir(folder).filePath(QString::fromLatin1(name));
    return SaveDocument(path) ? path : QString();
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3)
        return child(QString::fromLocal8Bit(argv[2]), QByteArray(argv[1]) == "--keys", argc, argv);
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("Data"));
    QDir().mkpath(data);
    writeFile(QDir(data).filePath(QStringLiteral("template.jpg")), makePhoto(16, 16, 9, 90));
    qorlith::setDataFolderForTesting(data);
    Pictures = {qorlith::Picture::fromJpeg(makePhoto(64, 48, 3, 90))};
    PictureInUse = {true};
    emptySections(200000);
    const QString many = save(dir.path(), "many.qorlix");
    emptySections(1000);
    const QString few = save(dir.path(), "few.qorlix");
    longSection(300000);
    const QString longOne = save(dir.path(), "long.qorlix");
    longSection(1000);
    const QString shortOne = save(dir.path(), "short.qorlix");
    if (many.isEmpty() || few.isEmpty() || longOne.isEmpty() || shortOne.isEmpty()) {
        std::printf("the documents could not be written\n");
        return 1;
    }
    std::printf("documents: 200,000 sections %.1f MB, a section of 300,000 items %.1f MB\n",
                QFileInfo(many).size() / 1e6, QFileInfo(longOne).size() / 1e6);
    const QString self = QCoreApplication::applicationFilePath();
    const auto runs = [&](const QString& path, bool keys) {
        return best(3, [&] { return runChild(self, path, keys, dir.path()); });
    };
    const QList<double> big = runs(many, false), small = runs(few, false);
    const QList<double> longPage = runs(longOne, true), shortPage = runs(shortOne, true);
    if (big.size() < 2 || small.size() < 2 || longPage.size() < 8 || shortPage.size() < 8) {
        std::printf("a viewer process failed\n");
        return 1;
    }
    ratio("contents page of 200,000 sections shown", big[0], 1.0, "the target", 1.0);
    std::printf("  its peak memory %.0f MB, %.2f of the 200 MB target\n", big[1], big[1] / 200.0);
    std::printf("  1,000 sections: shown after %.3f s, peak %.0f MB\n", small[0], small[1]);
    ratio("section page of 300,000 items shown", longPage[2], 1.0, "the target", 1.0);
    std::printf("  1,000 items: shown after %.3f s\n", shortPage[2]);
    const char* keys[] = {"End", "Home", "Page Down", "Down", "Tab"};
    for (int k = 0; k < 5; ++k)
        std::printf("  %-9s %.1f ms (1,000 items: %.1f ms; target 100 ms)\n", keys[k],
                    longPage[3 + k] * 1e3, shortPage[3 + k] * 1e3);
    return 0;
}
