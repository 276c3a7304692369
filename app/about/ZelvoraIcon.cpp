#include "app/about/ZelvoraIcon.h"

// Q_INIT_RESOURCE must be used outside of any namespace.
static void registerAboutResources() {
  Q_INIT_RESOURCE(about);
}

namespace zelvora {

void ensureAboutResources() {
  static const bool registered = (registerAboutResources(), true);
  (void)registered;
}

QIcon zelvoraIcon() {
  ensureAboutResources();
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    icon.addFile(QStringLiteral(":/icons/zelvora-%1.png").arg(size), QSize(size, size));
  }
  return icon;
}

}  // namespace zelvora
