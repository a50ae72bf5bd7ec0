#ifndef UI_QZORVSURFACEBENCHVIEWCONTROLS_H
#define UI_QZORVSURFACEBENCHVIEWCONTROLS_H

// The form of the Surface Bench view, written in the shape the user
// interface compiler gives a form: public widget pointers, setupUi, which
// builds the widgets and layouts on a widget, and retranslateUi, which sets
// every text through translation in the form's context
// "QzorvSurfaceBenchViewControls".
//
// Layout: a group box for the reference folder (line edit, chooser button,
// the "save surfaces" and "rectified" check boxes with their labels), a group
// box for the reconstruction folder (line edit, chooser button), the centred
// run button and a vertical spacer taking the remaining height.
//
// All widgets are children of the widget given to setupUi and die with it;
// the form object only holds pointers.

#include <QCoreApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSizePolicy>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QWidget>

class Ui_QzorvSurfaceBenchViewControls
{
public:
  QVBoxLayout* verticalLayout;
  QGroupBox* groupBox;
  QVBoxLayout* verticalLayout_2;
  QHBoxLayout* horizontalLayout_3;
  QLineEdit* lineEdit_2;
  QPushButton* pushButton_2;
  QSpacerItem* horizontalSpacer_3;
  QHBoxLayout* horizontalLayout_5;
  QCheckBox* checkBox;
  QLabel* label_4;
  QHBoxLayout* horizontalLayout_6;
  QCheckBox* checkBox_rectified;
  QLabel* label_6;
  QSpacerItem* horizontalSpacer_4;
  QGroupBox* groupBox_2;
  QVBoxLayout* verticalLayout_4;
  QVBoxLayout* verticalLayout_3;
  QHBoxLayout* horizontalLayout;
  QLineEdit* lineEdit;
  QPushButton* pushButton;
  QSpacerItem* horizontalSpacer;
  QHBoxLayout* horizontalLayout_7;
  QSpacerItem* horizontalSpacer_5;
  QPushButton* pushButton_3;
  QSpacerItem* horizontalSpacer_6;
  QSpacerItem* verticalSpacer;

  void setupUi(QWidget* QzorvSurfaceBenchViewControls)
  {
    if (QzorvSurfaceBenchViewControls->objectName().isEmpty())
      QzorvSurfaceBenchViewControls->setObjectName(QString::fromUtf8("QzorvSurfaceBenchViewControls"));
    QzorvSurfaceBenchViewControls->resize(510, 647);
    QzorvSurfaceBenchViewControls->setMinimumSize(QSize(0, 0));
    verticalLayout = new QVBoxLayout(QzorvSurfaceBenchViewControls);
    verticalLayout->setSpacing(6);
    verticalLayout->setContentsMargins(11, 11, 11, 11);
    verticalLayout->setObjectName(QString::fromUtf8("verticalLayout"));
    groupBox = new QGroupBox(QzorvSurfaceBenchViewControls);
    groupBox->setObjectName(QString::fromUtf8("groupBox"));
    verticalLayout_2 = new QVBoxLayout(groupBox);
    verticalLayout_2->setSpacing(6);
    verticalLayout_2->setContentsMargins(11, 11, 11, 11);
    verticalLayout_2->setObjectName(QString::fromUtf8("verticalLayout_2"));
    horizontalLayout_3 = new QHBoxLayout();
    horizontalLayout_3->setObjectName(QString::fromUtf8("horizontalLayout_3"));
    lineEdit_2 = new QLineEdit(groupBox);
    lineEdit_2->setObjectName(QString::fromUtf8("lineEdit_2"));

    horizontalLayout_3->addWidget(lineEdit_2);

    pushButton_2 = new QPushButton(groupBox);
    pushButton_2->setObjectName(QString::fromUtf8("pushButton_2"));

    horizontalLayout_3->addWidget(pushButton_2);

    horizontalSpacer_3 = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);

    horizontalLayout_3->addItem(horizontalSpacer_3);

    verticalLayout_2->addLayout(horizontalLayout_3);

    horizontalLayout_5 = new QHBoxLayout();
    horizontalLayout_5->setObjectName(QString::fromUtf8("horizontalLayout_5"));
    checkBox = new QCheckBox(groupBox);
    checkBox->setObjectName(QString::fromUtf8("checkBox"));

    horizontalLayout_5->addWidget(checkBox);

    label_4 = new QLabel(groupBox);
    label_4->setObjectName(QString::fromUtf8("label_4"));
    QSizePolicy sizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    sizePolicy.setHorizontalStretch(0);
    sizePolicy.setVerticalStretch(0);
    sizePolicy.setHeightForWidth(label_4->sizePolicy().hasHeightForWidth());
    label_4->setSizePolicy(sizePolicy);
    label_4->setMinimumSize(QSize(200, 0));
    label_4->setWordWrap(true);

    horizontalLayout_5->addWidget(label_4);

    verticalLayout_2->addLayout(horizontalLayout_5);

    horizontalLayout_6 = new QHBoxLayout();
    horizontalLayout_6->setObjectName(QString::fromUtf8("horizontalLayout_6"));
    checkBox_rectified = new QCheckBox(groupBox);
    checkBox_rectified->setObjectName(QString::fromUtf8("checkBox_rectified"));

    horizontalLayout_6->addWidget(checkBox_rectified);

    label_6 = new QLabel(groupBox);
    label_6->setObjectName(QString::fromUtf8("label_6"));

    horizontalLayout_6->addWidget(label_6);

    horizontalSpacer_4 = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);

    horizontalLayout_6->addItem(horizontalSpacer_4);

    verticalLayout_2->addLayout(horizontalLayout_6);

    verticalLayout->addWidget(groupBox);

    groupBox_2 = new QGroupBox(QzorvSurfaceBenchViewControls);
    groupBox_2->setObjectName(QString::fromUtf8("groupBox_2"));
    verticalLayout_4 = new QVBoxLayout(groupBox_2);
    verticalLayout_4->setSpacing(6);
    verticalLayout_4->setContentsMargins(11, 11, 11, 11);
    verticalLayout_4->setObjectName(QString::fromUtf8("verticalLayout_4"));
    verticalLayout_3 = new QVBoxLayout();
    verticalLayout_3->setObjectName(QString::fromUtf8("verticalLayout_3"));
    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QString::fromUtf8("horizontalLayout"));
    lineEdit = new QLineEdit(groupBox_2);
    lineEdit->setObjectName(QString::fromUtf8("lineEdit"));

    horizontalLayout->addWidget(lineEdit);

    pushButton = new QPushButton(groupBox_2);
    pushButton->setObjectName(QString::fromUtf8("pushButton"));

    horizontalLayout->addWidget(pushButton);

    horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);

    horizontalLayout->addItem(horizontalSpacer);

    verticalLayout_3->addLayout(horizontalLayout);

    verticalLayout_4->addLayout(verticalLayout_3);

    verticalLayout->addWidget(groupBox_2);

    horizontalLayout_7 = new QHBoxLayout();
    horizontalLayout_7->setObjectName(QString::fromUtf8("horizontalLayout_7"));
    horizontalSpacer_5 = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);

    horizontalLayout_7->addItem(horizontalSpacer_5);

    pushButton_3 = new QPushButton(QzorvSurfaceBenchViewControls);
    pushButton_3->setObjectName(QString::fromUtf8("pushButton_3"));

    horizontalLayout_7->addWidget(pushButton_3);

    horizontalSpacer_6 = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);

    horizontalLayout_7->addItem(horizontalSpacer_6);

    verticalLayout->addLayout(horizontalLayout_7);

    verticalSpacer = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);

    verticalLayout->addItem(verticalSpacer);

    retranslateUi(QzorvSurfaceBenchViewControls);

    QMetaObject::connectSlotsByName(QzorvSurfaceBenchViewControls);
  } // setupUi

  void retranslateUi(QWidget* QzorvSurfaceBenchViewControls)
  {
    QzorvSurfaceBenchViewControls->setWindowTitle(
      QCoreApplication::translate("QzorvSurfaceBenchViewControls", "QzorvTemplate", 0));
    groupBox->setTitle(
      QCoreApplication::translate("QzorvSurfaceBenchViewControls", "Choose directory with reference data:", 0));
    pushButton_2->setText(QCoreApplication::translate("QzorvSurfaceBenchViewControls", "Choose Folder", 0));
    checkBox->setText(QString());
    label_4->setText(QCoreApplication::translate("QzorvSurfaceBenchViewControls",
                                                 "Save reconstruction results as surfaces (*.stl)?", 0));
    checkBox_rectified->setText(QString());
    label_6->setText(
      QCoreApplication::translate("QzorvSurfaceBenchViewControls", "Image coordinates are rectified?", 0));
    groupBox_2->setTitle(QCoreApplication::translate("QzorvSurfaceBenchViewControls",
                                                     "Choose directory with reconstruction results (*.xyz):", 0));
    lineEdit->setText(QString());
    pushButton->setText(QCoreApplication::translate("QzorvSurfaceBenchViewControls", "Choose Folder", 0));
    pushButton_3->setText(QCoreApplication::translate("QzorvSurfaceBenchViewControls", "Run Validation", 0));
  } // retranslateUi
};

namespace Ui
{
class QzorvSurfaceBenchViewControls : public Ui_QzorvSurfaceBenchViewControls
{
};
} // namespace Ui

#endif
