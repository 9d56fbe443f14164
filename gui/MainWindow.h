#pragma once
// The program's one window. It binds widgets to the window model (WindowModel)
// and forwards every user event to it; after each event and each timer tick
// the widgets are brought up to date from the model. No conversion logic
// lives here.
#include <QColor>
#include <QPalette>
#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>

#include "app/WindowModel.h"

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
    // Takes a model that has not been started yet (startUp not run);
    // without one the window makes a fresh model.
    explicit MainWindow(std::unique_ptr<WindowModel> form = nullptr, QWidget* parent = nullptr);
    ~MainWindow() override;

    WindowModel& form() { return *form_; }
    const WindowModel& form() const { return *form_; }

    // The model's start-up: tables, first parse and the first preview.
    // Runs once, after the window is built.
    void startUp();

    // Brings every widget up to date with the model.
    void sync();

    QLineEdit* edit(Field e) const { return edits_[static_cast<int>(e)]; }

protected:
    // Closing the window during a run stops it first, so the streams are
    // finished and the report written instead of left half-done.
    void closeEvent(QCloseEvent* event) override;

private:
    void buildWidgets();
    void buildLayout();
    QLineEdit* makeEdit(Field e, int width);
    QLabel* makeCaption(Field e, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);
    // Runs one model event and then shows its effects.
    template <typename F>
    void handle(F&& event);

    void syncEdits();
    void syncPictures();
    void syncReportPane();
    void reportNotices();

    std::unique_ptr<WindowModel> form_;
    bool syncing_ = false;

    std::array<QLineEdit*, kFieldCount> edits_{};
    std::array<QString, kFieldCount> baseToolTips_{};
    QPalette normalEditPalette_;
    QCheckBox* mode16Box_ = nullptr;
    QCheckBox* previewsBox_ = nullptr;
    QGroupBox* brightBox_ = nullptr;
    QButtonGroup* brightButtons_ = nullptr;
    QPushButton* startButton_ = nullptr;
    QPushButton* stopButton_ = nullptr;
    QPushButton* applyButton_ = nullptr;
    QLabel* frameLabel_ = nullptr;
    QLabel* bytesLabel_ = nullptr;
    QLabel* cellsPerFrameLabel_ = nullptr;
    QLabel* sourceView_ = nullptr;
    QLabel* screenView_ = nullptr;
    QLabel* standardsView_ = nullptr;
    QPlainTextEdit* reportPane_ = nullptr;
    QTimer* timer_ = nullptr;

    // What the widgets show, to redraw only what changed.
    static constexpr uint64_t kNever = UINT64_MAX;
    uint64_t shownSource_ = kNever, shownScreen_ = kNever, shownStandards_ = kNever;
    bool shownScreenPresent_ = false;
    uint64_t shownPaneGeneration_ = kNever;
    size_t shownPaneLines_ = 0;
    size_t reportedNotices_ = 0;
};

}  // namespace zxreel::gui
