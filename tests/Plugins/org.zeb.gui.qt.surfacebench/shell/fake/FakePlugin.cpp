// A library with the two Qt 4 plug-in entry points but nothing a workbench
// can use: built once with a verification text for another Qt version, once
// with the right text and no embedded resources.

#include <ctkPluginVerification.h>

#include <QObject>

namespace
{
#ifdef FAKE_WRONG_VERSION
const char verificationData[] = "pattern=QT_PLUGIN_VERIFICATION_DATA\nversion=5.15.8\ndebug=false\nbuildkey=" CTK_QT4_BUILD_KEY;
#else
const char verificationData[] = CTK_QT4_PLUGIN_VERIFICATION_DATA;
#endif
} // namespace

extern "C" Q_DECL_EXPORT const char* qt_plugin_query_verification_data()
{
  return verificationData;
}

extern "C" Q_DECL_EXPORT QObject* qt_plugin_instance()
{
  static QObject* instance = new QObject;
  return instance;
}
