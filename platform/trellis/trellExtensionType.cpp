#include "trellExtensionType.h"

#include <QByteArray>
#include <QVector>

namespace trell
{

namespace
{
struct Registration
{
  QByteArray name;
  ExtensionType::Destructor destructor = nullptr;
  ExtensionType::Constructor constructor = nullptr;
  bool live = false;
};

// Index i holds the type with id i + 1.
QVector<Registration>& registry()
{
  static QVector<Registration> types;
  return types;
}

int find(const QByteArray& name)
{
  const QVector<Registration>& types = registry();
  for (int i = 0; i < types.size(); ++i)
  {
    if (types.at(i).live && types.at(i).name == name)
    {
      return i + 1;
    }
  }
  return 0;
}

const Registration* lookup(int type)
{
  const QVector<Registration>& types = registry();
  if (type < 1 || type > types.size() || !types.at(type - 1).live)
  {
    return nullptr;
  }
  return &types.at(type - 1);
}
} // namespace

int ExtensionType::registerType(const char* typeName, Destructor destructor, Constructor constructor)
{
  if (!typeName || !*typeName || !destructor || !constructor)
  {
    return 0;
  }
  const QByteArray name(typeName);
  int id = find(name);
  if (id == 0)
  {
    registry().append(Registration());
    id = registry().size();
  }
  Registration& entry = registry()[id - 1];
  entry.name = name;
  entry.destructor = destructor;
  entry.constructor = constructor;
  entry.live = true;
  return id;
}

void ExtensionType::unregisterType(const char* typeName)
{
  if (!typeName)
  {
    return;
  }
  const int id = find(QByteArray(typeName));
  if (id != 0)
  {
    registry()[id - 1].live = false;
  }
}

int ExtensionType::type(const char* typeName)
{
  return typeName ? find(QByteArray(typeName)) : 0;
}

const char* ExtensionType::typeName(int type)
{
  const Registration* entry = lookup(type);
  return entry ? entry->name.constData() : nullptr;
}

bool ExtensionType::isRegistered(int type)
{
  return lookup(type) != nullptr;
}

QStringList ExtensionType::registeredTypeNames()
{
  QStringList names;
  for (const Registration& entry : registry())
  {
    if (entry.live)
    {
      names << QString::fromLatin1(entry.name);
    }
  }
  return names;
}

QObject* ExtensionType::construct(int type)
{
  const Registration* entry = lookup(type);
  return entry ? entry->constructor() : nullptr;
}

void ExtensionType::destroy(int type, QObject* object)
{
  const Registration* entry = lookup(type);
  if (entry && object)
  {
    entry->destructor(object);
  }
}

} // namespace trell
