/*
 * Gives view tests a window whose settings live in an INI file inside a temporary folder, with the
 * global and per-type settings objects sharing that one store. Until attachVi is called, the vi
 * calls only record what they were given or fall back to local fields; once an engine is attached
 * they forward to it. attachVi connects the engine's signals to one view and the view's signals
 * back, and records what a main window would act on: messages, ex lines, close requests and the
 * find string.
 */
#include "FakeViewHost.h"

#include "EditView.h"
#include "TextCursor.h"
#include "TypeSettings.h"
#include "TypeSettingsManager.h"
#include "ViEngine.h"

// m_dir is declared before m_store, so the temporary folder already exists when the settings file
// path is built from it.
FakeViewHost::FakeViewHost()
    : m_store(std::make_unique<QSettings>(m_dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat))
{
    // Both settings objects are built on the shared store, and they are declared after it, so they
    // are destroyed before it.
    m_global = std::make_unique<GlobalSettings>(m_store.get());
    m_types = std::make_unique<TypeSettingsManager>(m_store.get());
}

FakeViewHost::~FakeViewHost() = default;

TypeSettings *FakeViewHost::typeSettings(const QString &typeName)
{
    return m_types->typeSettings(typeName);
}

TypeSettings *FakeViewHost::testTypeSettings(const QString &typeName, int fontSize)
{
    // Fixes the font on the record it returns, so measured pixel widths do not depend on the
    // machine's default font.
    TypeSettings *ts = m_types->typeSettings(typeName);
    ts->setText(TypeSettings::Text::FontName, testFontFamily());
    ts->setNumber(TypeSettings::Number::FontSize, fontSize);
    return ts;
}

int FakeViewHost::viMode() const
{
    // Once an engine is attached its mode wins, and setViMode only changes the fallback value.
    return m_vi ? m_vi->m_mode : m_viMode;
}

void FakeViewHost::resetViVisualMode()
{
    // Counted on every call, with or without an engine.
    ++visualResets;
    if (m_vi)
        m_vi->m_visualMode = 0;
}

void FakeViewHost::setCurrentRegister(const QString &text, bool lineWise)
{
    // Recorded even without an engine, so tests can check the register either way.
    registerText = text;
    registerLineWise = lineWise;
    if (m_vi)
        m_vi->setRegister(text, lineWise);
}

bool FakeViewHost::viProcessKeys(const QString &text, bool hasSelection)
{
    // Keys are logged before the engine check; returning false tells the view that no parser took
    // them.
    viKeys.append(text);
    if (!m_vi)
        return false;
    m_vi->processKeys(text, hasSelection);
    return true;
}

void FakeViewHost::viProcessKey(int key)
{
    if (m_vi)
        m_vi->processKey(ushort(key), false);
}

void FakeViewHost::viBackSpaceInsertedText()
{
    if (m_vi)
        m_vi->backSpaceInsertedText();
}

void FakeViewHost::viStopInsertedTextRecording()
{
    if (m_vi)
        m_vi->m_recording = false;
}

bool FakeViewHost::viUndoBlockOpened() const
{
    return m_vi && m_vi->m_undoBlockOpened;
}

QString FakeViewHost::viInsertedText() const
{
    return m_vi ? m_vi->insertedText() : QString();
}

void FakeViewHost::viChopInsertedText(const QString &text)
{
    if (m_vi)
        m_vi->chopInsertedText(text);
}

ViEngine *FakeViewHost::attachVi(EditView *view)
{
    // A second call replaces the earlier engine and destroys it, which ends that engine's
    // connections.
    m_vi = std::make_unique<ViEngine>();
    ViEngine *vi = m_vi.get();
    // The view is the context object, so these connections end when the view is destroyed.
    QObject::connect(vi, &ViEngine::insertText, view, [view](const QString &t) { view->insertText(t); });
    QObject::connect(vi, &ViEngine::replaceText, view, [view](const QString &t) { view->replaceText(t); });
    QObject::connect(vi, &ViEngine::clearSelection, view, [view] { view->clearSelection(); });
    QObject::connect(vi, &ViEngine::visualEnds, view, [view] { view->endVisualSelection(); });
    // showMessage here keeps only the text, so the timeout has no effect.
    QObject::connect(vi, &ViEngine::countTooLarge, view,
                     [this] { showMessage(ViEngine::countTooLargeText(), 3000); });
    QObject::connect(vi, &ViEngine::doExCommand, view, [this](const QString &line) { exLines << line; });
    // Register replays are run on the engine itself and ZZ is only counted; every other fixed
    // command goes to the view.
    QObject::connect(vi, &ViEngine::cmdFixed, view, [this, vi, view] {
        if (vi->m_cmd == ViCmd::ReplayRegister)
            vi->replayRegister();
        else if (vi->m_cmd == ViCmd::SaveAllAndClose)
            ++closeRequests;
        else
            view->execViCommand();
    });
    // Leaving Insert or Replace for Command mode moves the cursor one position left.
    QObject::connect(vi, &ViEngine::modeChanged, view, [vi, view] {
        if (vi->m_mode == ViEngine::Command
            && (vi->m_prevMode == ViEngine::Insert || vi->m_prevMode == ViEngine::Replace))
            view->moveCursor(MoveOp::Left, 1, true);
    });
    // Text the view inserts feeds the engine's record, which viInsertedText and viChopInsertedText
    // then work on.
    QObject::connect(view, &EditView::textInserted, vi, [vi](const QString &t) { vi->appendInsertedText(t); });
    QObject::connect(view, &EditView::textSearched, vi, [this](const QString &t) { findText = t; });
    // The engine starts in Command mode, and the global viCommand flag is turned on to match.
    vi->setMode(ViEngine::Command);
    m_global->setFlag(GlobalSettings::Flag::viCommand, true);
    return vi;
}
