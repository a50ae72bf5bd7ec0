#ifndef TRELLEXTENSIONTYPE_H
#define TRELLEXTENSIONTYPE_H

// The process-wide registry of extension classes by name. A plug-in's
// activator registers each class it contributes (for a view: the plug-in's
// symbolic name + "_" + the class name) with a function that creates an
// object and one that destroys it; the framework later creates objects by
// that name, without linking against the plug-in.
//
// Type ids start at 1; 0 means "not registered". Registering a name again
// keeps its id and replaces the two functions (a plug-in loaded anew brings
// new code addresses). Used from the GUI thread only; not synchronised.

#include <QObject>
#include <QStringList>

namespace trell
{

class ExtensionType
{
public:
  using Constructor = QObject* (*)();
  using Destructor = void (*)(QObject*);

  /// Registers (or re-registers) a class; returns its id, or 0 for an empty
  /// name or null functions.
  static int registerType(const char* typeName, Destructor destructor, Constructor constructor);

  /// Registers T with `new T` and `delete`.
  template <typename T>
  static int registerType(const char* typeName)
  {
    return registerType(typeName, &destroyHelper<T>, &constructHelper<T>);
  }

  /// Removes a name; its id is not reused.
  static void unregisterType(const char* typeName);

  /// Id of a registered name, 0 if unknown.
  static int type(const char* typeName);
  /// Name of an id, or null.
  static const char* typeName(int type);
  static bool isRegistered(int type);
  /// All registered names in registration order.
  static QStringList registeredTypeNames();

  /// A new object of the class (owned by the caller, to be handed back to
  /// destroy), or null for an unknown id.
  static QObject* construct(int type);
  /// Destroys an object made by construct with the class's own function.
  /// A null object is ignored.
  static void destroy(int type, QObject* object);

private:
  template <typename T>
  static QObject* constructHelper()
  {
    return new T;
  }
  template <typename T>
  static void destroyHelper(QObject* object)
  {
    delete static_cast<T*>(object);
  }
};

} // namespace trell

#endif
