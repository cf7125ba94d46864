/*
 * Makes a shown editor view for benches, with the type's font set in the host's scratch settings
 * before the view is created.
 */
#include "BenchHost.h"

#include <QApplication>

#include "EditView.h"
#include "TypeSettings.h"

EditView *BenchHost::makeView(Document *doc, const QString &type, int width, int height)
{
    TypeSettings *ts = typeSettings(type);
    ts->setText(TypeSettings::Text::FontName, QStringLiteral("DejaVu Sans Mono"));
    ts->setNumber(TypeSettings::Number::FontSize, 12);
    auto *view = new EditView(this, doc, ts);
    view->resize(width, height);
    view->show();
    // Delivers the pending show and resize events before the caller starts measuring.
    QApplication::processEvents();
    return view;
}
