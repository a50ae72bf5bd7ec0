#include "trellQtViewPart.h"

namespace trell
{

QtViewPart::QtViewPart() = default;

QtViewPart::~QtViewPart() = default;

void QtViewPart::CreatePartControl(QWidget* parent)
{
  CreateQtPartControl(parent);
}

void QtViewPart::SetFocus()
{
}

} // namespace trell
