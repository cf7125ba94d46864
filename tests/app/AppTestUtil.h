#pragma once

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

#include "DataDir.h"
#include "EditView.h"
#include "MainWindow.h"
#include "TabWidget.h"

// Main-window tests: settings in an INI file of a temporary folder, files in another, and never the user's store.
namespace AppTest {

inline void setUpProcess(const QString &settingsDir)
{
    QStandardPaths::setTestModeEnabled(true);
    // Anything that would still reach for the default store lands in the temporary folder.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir);
    DataDir::setOverrideDir(QStringLiteral(TLN_SOURCE_DATA_DIR));
}

// Every key of the actions: each sequence has one owner, and no single key is also the first step of a two-key
// sequence (the chord could never be typed). The first clash found, empty when none.
inline QString findShortcutClash(const QList<QAction *> &actions)
{
    QHash<QKeySequence, QString> owner;
    QHash<QKeyCombination, QString> firstSteps;
    QHash<QKeyCombination, QString> singles;
    for (QAction *a : actions) {
        for (const QKeySequence &seq : a->shortcuts()) {
            if (seq.isEmpty())
                continue;
            if (owner.contains(seq))
                return seq.toString() + QStringLiteral(": ") + owner.value(seq) + QStringLiteral(" and ")
                       + a->objectName();
            owner.insert(seq, a->objectName());
            (seq.count() == 1 ? singles : firstSteps).insert(seq[0], a->objectName());
        }
    }
    for (auto it = singles.cbegin(); it != singles.cend(); ++it) {
        if (firstSteps.contains(it.key()))
            return it.value() + QStringLiteral(" is the first step of ") + firstSteps.value(it.key());
    }
    return QString();
}

// A menu action of the window's form by its object name.
// The focus leaves the window for another one and comes back, as around a message box or another program.
inline void focusLeavesAndComesBack(MainWindow &w, EditView *view)
{
    QWidget other;
    other.resize(100, 100);
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QVERIFY(!view->hasFocus());
    other.close();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTRY_VERIFY(view->hasFocus());
}

inline QAction *act(MainWindow &w, const char *name)
{
    return w.form().action(QString::fromLatin1(name));
}

// Answers the next modal dialog of type Dlg with f (which must close it) once the command has shown it; any other
// modal widget is closed, so that a test never waits on one.
template <class Dlg, class F>
void answerDialog(F f)
{
    QTimer::singleShot(0, [f] {
        if (auto *dlg = qobject_cast<Dlg *>(QApplication::activeModalWidget()))
            f(*dlg);
        else if (QWidget *other = QApplication::activeModalWidget())
            other->close();
    });
}

class Fixture
{
public:
    Fixture() { m_store = std::make_unique<QSettings>(m_settingsDir.filePath(QStringLiteral("settings.ini")),
                                                      QSettings::IniFormat); }
    ~Fixture() { m_window.reset(); }

    // A start without files also opens the start page; most tests want the window of such a start without it, so
    // it is closed as the user would close it. makeWithStartPage keeps it.
    MainWindow &make(const QStringList &args = QStringList())
    {
        return makeAs<MainWindow>(args);
    }
    // A window of a test's own subclass (one that records its output, say), start page closed.
    template <class Window>
    Window &makeAs(const QStringList &args = QStringList())
    {
        Window &w = makeWithStartPageAs<Window>(args);
        for (int i = w.tabWidget()->count() - 1; i >= 0; --i) {
            if (isStartPage(w.tabWidget()->widget(i)))
                w.tabCloseRequested(i);
        }
        return w;
    }
    MainWindow &makeWithStartPage(const QStringList &args = QStringList())
    {
        return makeWithStartPageAs<MainWindow>(args);
    }
    template <class Window>
    Window &makeWithStartPageAs(const QStringList &args = QStringList())
    {
        m_window.reset();
        auto window = std::make_unique<Window>(args, m_store.get());
        Window &w = *window;
        m_window = std::move(window);
        return w;
    }
    // The window, shown and active, so that keyboard focus means something.
    MainWindow &makeShown(const QStringList &args = QStringList())
    {
        MainWindow &w = make(args);
        w.show();
        w.activateWindow();
        if (!QTest::qWaitForWindowActive(&w))
            qWarning("the window did not become active");
        return w;
    }
    void destroy() { m_window.reset(); }

    MainWindow &window() { return *m_window; }
    QSettings &store() { return *m_store; }
    QString path(const QString &name) const { return m_files.filePath(name); }
    QString write(const QString &name, const QByteArray &bytes) const
    {
        const QString p = path(name);
        QDir().mkpath(QFileInfo(p).absolutePath());
        QFile f(p);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            qWarning("cannot write %s", qPrintable(p));
        return p;
    }
    static QByteArray read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    EditView *view(int index) const { return qobject_cast<EditView *>(m_window->viewAt(index)); }
    QStringList tabTexts() const
    {
        QStringList texts;
        for (int i = 0; i < m_window->tabWidget()->count(); ++i)
            texts << m_window->tabWidget()->tabText(i);
        return texts;
    }

private:
    QTemporaryDir m_settingsDir;
    QTemporaryDir m_files;
    std::unique_ptr<QSettings> m_store;
    std::unique_ptr<MainWindow> m_window;
};

} // namespace AppTest
