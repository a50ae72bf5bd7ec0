#ifndef CTKPLUGINVERIFICATION_H
#define CTKPLUGINVERIFICATION_H

// Qt 4's plug-in verification text. A Qt 4 plug-in library exports
// qt_plugin_query_verification_data, which returns this text, and the loader
// refuses a library whose text does not match its own Qt build:
//
//   pattern=QT_PLUGIN_VERIFICATION_DATA\n
//   version=4.8.5\n
//   debug=false\n
//   buildkey=<architecture> <operating system> <compiler> <configuration>
//
// The workbench is built for the Qt 4.8.5 plug-in interface, so the version
// line is fixed. The build key names the Qt the code is actually compiled
// against (Qt 4 fixed it when Qt was built): the processor architecture, the
// operating system, the compiler family with its major version, and the
// configuration: "full-config" followed by the Qt version of the headers,
// so that a plug-in built against another Qt is refused.
//
// CTK_QT4_PLUGIN_VERIFICATION_DATA expands to the text as a string literal,
// so a plug-in can keep it in static storage without any code running.

#include <QtGlobal>

#include <QString>

#define CTK_QT4_STRINGIFY_(x) #x
#define CTK_QT4_STRINGIFY(x) CTK_QT4_STRINGIFY_(x)

#if defined(Q_PROCESSOR_X86_64)
#define CTK_QT4_BUILD_KEY_ARCH "x86_64"
#elif defined(Q_PROCESSOR_X86_32)
#define CTK_QT4_BUILD_KEY_ARCH "i386"
#elif defined(Q_PROCESSOR_ARM_64)
#define CTK_QT4_BUILD_KEY_ARCH "arm64"
#elif defined(Q_PROCESSOR_ARM)
#define CTK_QT4_BUILD_KEY_ARCH "arm"
#else
#define CTK_QT4_BUILD_KEY_ARCH "unknown"
#endif

#if defined(Q_OS_LINUX)
#define CTK_QT4_BUILD_KEY_OS "linux"
#elif defined(Q_OS_WIN)
#define CTK_QT4_BUILD_KEY_OS "windows"
#elif defined(Q_OS_MACOS)
#define CTK_QT4_BUILD_KEY_OS "macx"
#else
#define CTK_QT4_BUILD_KEY_OS "unix"
#endif

#if defined(__clang__)
#define CTK_QT4_BUILD_KEY_COMPILER "clang-" CTK_QT4_STRINGIFY(__clang_major__)
#elif defined(__GNUC__)
#define CTK_QT4_BUILD_KEY_COMPILER "g++-" CTK_QT4_STRINGIFY(__GNUC__)
#elif defined(_MSC_VER)
#define CTK_QT4_BUILD_KEY_COMPILER "msvc-" CTK_QT4_STRINGIFY(_MSC_VER)
#else
#define CTK_QT4_BUILD_KEY_COMPILER "unknown"
#endif

#define CTK_QT4_BUILD_KEY                                                                                   \
  CTK_QT4_BUILD_KEY_ARCH " " CTK_QT4_BUILD_KEY_OS " " CTK_QT4_BUILD_KEY_COMPILER " full-config qt-" QT_VERSION_STR

#define CTK_QT4_PLUGIN_VERIFICATION_DATA                                                                    \
  "pattern=QT_PLUGIN_VERIFICATION_DATA\n"                                                                   \
  "version=4.8.5\n"                                                                                         \
  "debug=false\n"                                                                                           \
  "buildkey=" CTK_QT4_BUILD_KEY

namespace ctk
{

/// The build key of this build (CTK_QT4_BUILD_KEY).
QString qt4BuildKey();

/// Checks a plug-in's verification text against this build the way Qt 4's
/// loader does: the first line is the pattern line; the version is 4.x.y with
/// x at most 8; debug is "false"; the build key equals qt4BuildKey(). Unknown
/// lines are ignored. Returns false with a reason in *error (if given).
bool checkQt4VerificationData(const char* text, QString* error = nullptr);

} // namespace ctk

#endif
