// A program that logs one Qt warning of its own category and ends, for the
// test of the kit's check of what the programs it starts log.
#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(probe, "chalkwise.probe")
}  // namespace

int main() {
  qCWarning(probe) << "the probe warns";
  return 0;
}
