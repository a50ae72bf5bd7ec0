#include "modulon/ModuleInfo.h"
#include "modulon/ModuleRegistry.h"
#include "modulon/ModuleUtils.h"
#include "modulon/ProcessMutex.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace
{
std::string realPath(const std::string& path)
{
  std::error_code error;
  const std::filesystem::path resolved = std::filesystem::canonical(path, error);
  return error ? std::string() : resolved.string();
}

int aFunctionOfThisProgram()
{
  return 7;
}
} // namespace

TEST(ModulonRegistry, RegistersLooksUpAndUnregistersByName)
{
  modulon::ModuleInfo first("Probe", "libProbe");
  modulon::ModuleInfo second("Probe", "libOther");
  EXPECT_TRUE(modulon::ModuleRegistry::Register(&first));
  EXPECT_NE(0, first.id);
  EXPECT_FALSE(modulon::ModuleRegistry::Register(&second)); // the name is taken
  EXPECT_EQ(&first, modulon::ModuleRegistry::GetModule("Probe"));
  EXPECT_FALSE(modulon::ModuleRegistry::UnRegister(&second));
  EXPECT_TRUE(modulon::ModuleRegistry::UnRegister(&first));
  EXPECT_EQ(0, first.id);
  EXPECT_TRUE(modulon::ModuleRegistry::GetModule("Probe") == nullptr);
  EXPECT_FALSE(modulon::ModuleRegistry::UnRegister(&first));
  EXPECT_FALSE(modulon::ModuleRegistry::Register(nullptr));
}

TEST(ModulonUtils, TellsTheFileOfAnAddressAndFindsOnlyDefinedSymbols)
{
  const std::string program = modulon::GetLibraryPath(reinterpret_cast<const void*>(&aFunctionOfThisProgram));
  EXPECT_EQ(realPath("/proc/self/exe"), realPath(program));
  const std::string library =
    modulon::GetLibraryPath(reinterpret_cast<const void*>(&modulon::ModuleRegistry::GetModules));
  EXPECT_NE(std::string::npos, library.find("libModulon"));
  EXPECT_TRUE(modulon::GetSymbol(library, "_ZN7modulon14ModuleRegistry10GetModulesEv") != nullptr);
  EXPECT_TRUE(modulon::GetSymbol(library, "no_such_symbol_anywhere") == nullptr);
  EXPECT_TRUE(modulon::GetSymbol("/no/such/library.so", "main") == nullptr);
  EXPECT_EQ("", modulon::GetLibraryPath(nullptr));
}

TEST(ModulonMutex, SerialisesItsOwners)
{
  modulon::MutexHandle mutex = modulon::CreateProcessMutex();
  ASSERT_TRUE(mutex != nullptr);
  int shared = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&]() {
      for (int i = 0; i < 10000; ++i)
      {
        modulon::WaitForProcessMutex(mutex);
        ++shared;
        modulon::ReleaseProcessMutex(mutex);
      }
    });
  for (std::thread& t : threads)
    t.join();
  EXPECT_EQ(40000, shared);
  modulon::CloseProcessMutex(mutex);
  EXPECT_FALSE(modulon::WaitForProcessMutex(nullptr));
  EXPECT_FALSE(modulon::ReleaseProcessMutex(nullptr));
  modulon::CloseProcessMutex(nullptr);
}
