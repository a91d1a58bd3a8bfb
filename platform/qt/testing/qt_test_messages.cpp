// A Qt warning (or a critical or fatal message) in a test program that runs
// Qt itself fails the running test, unless the kit's list accepts it; the
// message is still printed as Qt prints it.
#include <QtGlobal>
#include <QString>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/qt/testing/x11_testkit.h"

namespace {

QtMessageHandler g_previous = nullptr;

void on_message(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (g_previous) {
    g_previous(type, context, text);
  } else {
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
  }
  if (type != QtWarningMsg && type != QtCriticalMsg && type != QtFatalMsg) return;
  const std::string category = context.category ? context.category : "default";
  if (x11_testkit::accepted_qt_message(category, text.toStdString())) return;
  ADD_FAILURE() << "A Qt warning no test accepts: " << category << ": " << text.toStdString();
}

const bool g_installed = [] {
  g_previous = qInstallMessageHandler(on_message);
  return true;
}();

}  // namespace
