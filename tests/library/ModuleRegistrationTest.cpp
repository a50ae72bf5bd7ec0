#include "modulon/ModuleRegistry.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace
{
std::string realPath(const std::string& path)
{
  std::error_code error;
  const std::filesystem::path resolved = std::filesystem::canonical(path, error);
  return error ? std::string() : resolved.string();
}

// Runs after the library's own exit-time handler (it is registered before
// the library is loaded): the record must be gone by then.
void exitWithRegistrationState()
{
  _exit(modulon::ModuleRegistry::GetModule("Ramulus") == nullptr ? 0 : 3);
}
} // namespace

TEST(ModuleRegistration, LoadingTheLibraryRegistersItsRecord)
{
  ASSERT_TRUE(modulon::ModuleRegistry::GetModule("Ramulus") == nullptr);

  void* library = dlopen(RAMULUS_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_TRUE(library != nullptr) << dlerror();

  modulon::ModuleInfo* info = modulon::ModuleRegistry::GetModule("Ramulus");
  ASSERT_TRUE(info != nullptr);
  EXPECT_EQ("Ramulus", info->name);
  EXPECT_EQ("Ramulus", info->libName);
  EXPECT_FALSE(info->location.empty());
  EXPECT_EQ(realPath(RAMULUS_LIBRARY_FILE), realPath(info->location));
  // The library defines no activator, so the lookup finds nothing.
  EXPECT_TRUE(info->activatorHook == nullptr);
  EXPECT_NE(0, info->id);
  EXPECT_EQ(1u, modulon::ModuleRegistry::GetModules().size());

  // The library exports the count table as data.
  EXPECT_TRUE(dlsym(library, "_ZN6arBase7counterE") != nullptr);

  EXPECT_EQ(0, dlclose(library));
  // The loader may keep the file mapped (C++ unique symbols make it
  // undeletable); if it did unload it, the record must be gone with it.
  void* still = dlopen(RAMULUS_LIBRARY_FILE, RTLD_NOW | RTLD_NOLOAD);
  if (still == nullptr)
    EXPECT_TRUE(modulon::ModuleRegistry::GetModule("Ramulus") == nullptr);
  else
    dlclose(still);
}

TEST(ModuleRegistrationDeathTest, UnloadingAtExitUnregistersTheRecord)
{
  EXPECT_EXIT(
    {
      atexit(exitWithRegistrationState);
      if (dlopen(RAMULUS_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL) == nullptr)
        _exit(2);
      if (modulon::ModuleRegistry::GetModule("Ramulus") == nullptr)
        _exit(4);
      exit(1);
    },
    ::testing::ExitedWithCode(0), "");
}
