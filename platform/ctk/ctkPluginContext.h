#ifndef CTKPLUGINCONTEXT_H
#define CTKPLUGINCONTEXT_H

// The context handed to a plug-in's activator: gives the plug-in its own
// description. Owned by the framework; valid from start until stop returns.

class ctkPlugin;

class ctkPluginContext
{
public:
  /// The plug-in is not owned by the context and must outlive it.
  explicit ctkPluginContext(ctkPlugin* plugin);

  ctkPlugin* getPlugin() const { return m_Plugin; }

private:
  ctkPlugin* m_Plugin;
};

#endif
