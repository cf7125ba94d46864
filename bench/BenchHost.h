#pragma once

#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QPixmap>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>

#include "Document.h"

#include "GlobalSettings.h"
#include "TextSearch.h"
#include "TypeSettingsManager.h"
#include "ViEngine.h"
#include "ViewHost.h"

class Document;
class EditView;

// Counts the paint events of the widget it filters, so that a figure is known to include a repaint.
class PaintCounter : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// The window of a benched editor view: settings in a scratch store, so that the user's settings are neither read
// nor written; with a vi key parser set, the view carries out its commands and its registers hold the yanks.
class BenchHost : public ViewHost
{
public:
    BenchHost()
        : m_store(m_dir.filePath(QStringLiteral("bench.ini")), QSettings::IniFormat)
        , m_global(&m_store)
        , m_types(&m_store)
    {
    }
    GlobalSettings *globalSettings() override { return &m_global; }
    TypeSettings *typeSettings(const QString &name) override { return m_types.typeSettings(name); }
    int viMode() const override { return vi ? int(vi->m_mode) : int(ViInsert); }
    void resetViVisualMode() override {}
    void setCurrentRegister(const QString &text, bool lineWise) override
    {
        if (vi)
            vi->setRegister(text, lineWise);
    }
    TextSearch *textSearch() override { return &m_find; }
    TextSearch *curWordSearch() override { return &m_curWord; }
    QPixmap cornerPicture1() const override { return QPixmap(); }
    QPixmap cornerPicture2() const override { return QPixmap(); }
    void showMessage(const QString &, int) override {}
    void doOutput(const QString &) override {}
    ViEngine *viEngine() override { return vi; }
    bool viUndoBlockOpened() const override { return vi && vi->m_undoBlockOpened; }

    ViEngine *vi = nullptr;

    // A shown view of the given type in DejaVu Sans Mono 12, width x height pixels.
    EditView *makeView(Document *doc, const QString &type, int width, int height);

private:
    QTemporaryDir m_dir;
    QSettings m_store;
    GlobalSettings m_global;
    TypeSettingsManager m_types;
    TextSearch m_find;
    TextSearch m_curWord;
};

// A document for a benched view, loaded as the editor opens a file; its size and load time go to out. Null (and
// a line on err) when the file cannot be read.
inline Document *loadViewDocument(const QString &path, QTextStream &out, QTextStream &err)
{
    QElapsedTimer t;
    t.start();
    auto *doc = new Document;
    if (!doc->load(path)) {
        err << "cannot load " << path << "\n";
        delete doc;
        return nullptr;
    }
    out << QStringLiteral("file: %1 lines, %2 units, loaded in %3 ms\n")
               .arg(doc->lineCount())
               .arg(doc->size())
               .arg(t.nsecsElapsed() / 1e6, 0, 'f', 0);
    return doc;
}
