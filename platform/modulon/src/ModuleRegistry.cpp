#include "modulon/ModuleRegistry.h"

#include <map>
#include <mutex>

namespace modulon
{
namespace
{
struct Registry
{
  std::mutex lock;
  std::map<std::string, ModuleInfo*> modules;
  long nextId = 1;
};

// Never destroyed: modules unregister from their own exit-time handlers,
// which may run after this library's static objects would be gone.
Registry& registry()
{
  static Registry* instance = new Registry();
  return *instance;
}
} // namespace

bool ModuleRegistry::Register(ModuleInfo* info)
{
  if (info == nullptr)
    return false;
  Registry& r = registry();
  std::lock_guard<std::mutex> guard(r.lock);
  if (r.modules.count(info->name) != 0)
    return false;
  info->id = r.nextId++;
  r.modules[info->name] = info;
  return true;
}

bool ModuleRegistry::UnRegister(const ModuleInfo* info)
{
  if (info == nullptr)
    return false;
  Registry& r = registry();
  std::lock_guard<std::mutex> guard(r.lock);
  auto it = r.modules.find(info->name);
  if (it == r.modules.end() || it->second != info)
    return false;
  it->second->id = 0;
  r.modules.erase(it);
  return true;
}

ModuleInfo* ModuleRegistry::GetModule(const std::string& name)
{
  Registry& r = registry();
  std::lock_guard<std::mutex> guard(r.lock);
  auto it = r.modules.find(name);
  return it == r.modules.end() ? nullptr : it->second;
}

std::vector<ModuleInfo*> ModuleRegistry::GetModules()
{
  Registry& r = registry();
  std::lock_guard<std::mutex> guard(r.lock);
  std::vector<ModuleInfo*> all;
  for (const auto& entry : r.modules)
    all.push_back(entry.second);
  return all;
}

} // namespace modulon
