#pragma once
// The program's one window. It binds widgets to the window model (MainForm)
// and forwards every user event to it; after each event and each timer tick
// the widgets are brought up to date from the model. No conversion logic
// lives here.
#include <QColor>
#include <QPalette>
#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>

#include "app/MainForm.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTimer;

namespace zxreel::gui {

// Text colour of a field whose text is not in force.
inline const QColor kRejectedTextColour{Qt::red};

class MainWindow : public QWidget {
    Q_OBJECT

public:
    // Takes a model that has not been started yet (FormCreate not run);
    // without one the window makes a fresh model.
    explicit MainWindow(std::unique_ptr<MainForm> form = nullptr, QWidget* parent = nullptr);
    ~MainWindow() override;

    MainForm& form() { return *form_; }
    const MainForm& form() const { return *form_; }

    // The model's start-up: tables, first parse and the first preview.
    // Runs once, after the window is built.
    void formCreate();

    // Brings every widget up to date with the model.
    void sync();

    QLineEdit* edit(Edit e) const { return edits_[static_cast<int>(e)]; }

protected:
    // Closing the window during a run stops it first, so the streams are
    // finished and the report written instead of left half-done.
    void closeEvent(QCloseEvent* event) override;

private:
    void buildWidgets();
    void buildLayout();
    QLineEdit* makeEdit(Edit e, int width);
    QLabel* makeCaption(Edit e, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);
    // Runs one model event and then shows its effects.
    template <typename F>
    void handle(F&& event);

    void syncEdits();
    void syncPictures();
    void syncMemo();
    void reportNotices();

    std::unique_ptr<MainForm> form_;
    bool syncing_ = false;

    std::array<QLineEdit*, kEditCount> edits_{};
    std::array<QString, kEditCount> baseToolTips_{};
    QPalette normalEditPalette_;
    QCheckBox* cb16_ = nullptr;
    QCheckBox* cbVIsual_ = nullptr;
    QGroupBox* rgBright_ = nullptr;
    QButtonGroup* brightButtons_ = nullptr;
    QPushButton* btStart_ = nullptr;
    QPushButton* btStop_ = nullptr;
    QPushButton* btApplyPath_ = nullptr;
    QLabel* lbFrame_ = nullptr;
    QLabel* label1_ = nullptr;
    QLabel* label17_ = nullptr;
    QLabel* image2_ = nullptr;
    QLabel* image4_ = nullptr;
    QLabel* image1_ = nullptr;
    QPlainTextEdit* memo1_ = nullptr;
    QTimer* timer1_ = nullptr;

    // What the widgets show, to redraw only what changed.
    static constexpr uint64_t kNever = UINT64_MAX;
    uint64_t shownImage2_ = kNever, shownImage4_ = kNever, shownImage1_ = kNever;
    bool shownImage4Picture_ = false;
    uint64_t shownMemoGeneration_ = kNever;
    size_t shownMemoLines_ = 0;
    size_t reportedNotices_ = 0;
};

}  // namespace zxreel::gui
