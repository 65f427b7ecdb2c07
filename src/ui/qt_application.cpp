#include "ui/qt_application.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <QTranslator>

// The resource lives in a static library; its registration must be called by name.
static void loadEmbeddedResources() { Q_INIT_RESOURCE(tankora); }

namespace tankora {
namespace {

// The name of the installed desktop entry, tankora.desktop, without its suffix.
const QString kDesktopFileName = QStringLiteral("tankora");
const QString kIconResource = QStringLiteral(":/tankora/tankora.svg");

}  // namespace

QIcon programIcon() {
    // Drawn here rather than through Qt's SVG icon plugin, which the program cannot count on.
    loadEmbeddedResources();
    QSvgRenderer renderer(kIconResource);
    QIcon icon;
    if (!renderer.isValid()) return icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer.render(&painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

bool prepareApplication(QApplication& application) {
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    QLocale::setDefault(chinese);
    auto* translator = new QTranslator(&application);
    const bool translated = translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"),
                                             QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
                            QApplication::installTranslator(translator);
    QApplication::setWindowIcon(programIcon());
    QGuiApplication::setDesktopFileName(kDesktopFileName);
    return translated;
}

}  // namespace tankora
