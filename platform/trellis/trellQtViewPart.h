#ifndef TRELLQTVIEWPART_H
#define TRELLQTVIEWPART_H

// Base of a view whose contents are Qt widgets. The framework creates the
// view by its registered class name (trell::ExtensionType), then asks it to
// build its widgets on a parent widget that the framework owns and places in
// its window. The part's widgets belong to that parent; the view object
// itself is destroyed through ExtensionType::destroy.

#include <QObject>

class QWidget;

namespace trell
{

class QtViewPart : public QObject
{
  Q_OBJECT

public:
  QtViewPart();
  ~QtViewPart() override;

  /// Builds the part's widgets on `parent` (called by the framework; a view
  /// may be asked more than once, for example when its window is rebuilt).
  void CreatePartControl(QWidget* parent);

  /// Gives the keyboard focus to the part's main control; the default does
  /// nothing.
  virtual void SetFocus();

protected:
  virtual void CreateQtPartControl(QWidget* parent) = 0;
};

} // namespace trell

#endif
