#ifndef QZORVFUNCTIONALITY_H
#define QZORVFUNCTIONALITY_H

// Base of the toolkit's legacy views ("functionalities"): a Qt view part that
// builds its controls once the framework hands it a parent widget, works on
// the workbench's data storage, and is told when the workbench's standard
// multi-widget (the render window) becomes available or goes away.
//
// Order of calls:
// - the host creates the view (by its registered class name), gives it the
//   data storage (SetDataStorage) and the multi-widget if there is one
//   (SetStdMultiWidget), then calls CreatePartControl(parent);
// - part-control creation stores the parent, calls CreateViewControls(parent)
//   and then MultiWidgetAttached(multi-widget) when a multi-widget is set, or
//   MultiWidgetDetached() when none is;
// - later SetStdMultiWidget calls (and the destruction of the multi-widget)
//   call the hooks again once the part control exists.
//
// Ownership: the parent widget and the multi-widget belong to the host; the
// view keeps guarded pointers to both. The data storage is reference counted.
// GUI thread only.

#include <trellQtViewPart.h>

#include <zorvDataStorage.h>

#include <QPointer>
#include <QWidget>

class QzorvStdMultiWidget;

class QzorvFunctionality : public trell::QtViewPart
{
  Q_OBJECT

public:
  QzorvFunctionality();
  ~QzorvFunctionality() override;

  /// Builds the view's controls on `parent` (the part-control creation).
  virtual void CreateViewControls(QWidget* parent) = 0;

  /// The multi-widget is available; the default does nothing.
  virtual void MultiWidgetAttached(QzorvStdMultiWidget& multiWidget);
  /// The multi-widget is gone or was never there; the default does nothing.
  virtual void MultiWidgetDetached();

  /// The data storage the view works on (null until the host sets one).
  void SetDataStorage(zorv::DataStorage::Pointer storage);
  zorv::DataStorage::Pointer GetDataStorage() const;

  /// Sets (or, with null, removes) the multi-widget; calls the hooks when the
  /// part control exists.
  void SetStdMultiWidget(QzorvStdMultiWidget* multiWidget);
  QzorvStdMultiWidget* GetActiveStdMultiWidget() const;

  /// The parent widget given at part-control creation (null before).
  QWidget* GetParent() const;

protected:
  void CreateQtPartControl(QWidget* parent) override;

private slots:
  void MultiWidgetDestroyed();

private:
  void NotifyMultiWidget();

  QPointer<QWidget> m_Parent;
  QPointer<QzorvStdMultiWidget> m_MultiWidget;
  zorv::DataStorage::Pointer m_DataStorage;
};

#endif
