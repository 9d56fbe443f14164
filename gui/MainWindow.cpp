#include "gui/MainWindow.h"

#include <QCloseEvent>

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

#include "app/Controls.h"
#include "image/Picture.h"

namespace zxreel::gui {

namespace {

// Widths of the fields, in pixels, for what they usually hold.
constexpr int kColourFieldWidth = 48;
constexpr int kLevelFieldWidth = 48;
constexpr int kDelayFieldWidth = 32;
constexpr int kFrameFieldWidth = 60;
constexpr int kWindowFieldWidth = 36;
constexpr int kMaxChrsFieldWidth = 44;
constexpr int kDigitsFieldWidth = 30;

constexpr int kReportPaneWidth = 170;  // with the standards picture beside it, as wide as a preview

QString qs(const std::string& s) { return QString::fromStdString(s); }

QLabel* makeImageView(const char* name, int width, int height) {
    auto* view = new QLabel;
    view->setObjectName(name);
    view->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    view->setLineWidth(1);
    view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    view->setFixedSize(width + 2, height + 2);
    return view;
}

QPixmap pixmapOf(const Picture& p) {
    // The picture's bytes are blue, green, red per pixel, rows top to bottom.
    const QImage view(p.px.data(), kScreenWidth, kScreenHeight, kRowBytes, QImage::Format_BGR888);
    return QPixmap::fromImage(view);  // a copy: the model goes on changing its picture
}

QLabel* makeStatusLabel(const char* name) {
    auto* label = new QLabel;
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    // A long count is cut at the window's edge rather than widening the fixed window.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

}  // namespace

MainWindow::MainWindow(std::unique_ptr<WindowModel> form, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      form_(form ? std::move(form) : std::make_unique<WindowModel>()) {
    setObjectName("WindowModel");
    setWindowTitle(kWindowCaption);
    buildWidgets();
    buildLayout();
    sync();
}

MainWindow::~MainWindow() = default;

void MainWindow::closeEvent(QCloseEvent* event) {
    if (form_->running()) handle([&] { form_->startOrStop(); });
    QWidget::closeEvent(event);
}

template <typename F>
void MainWindow::handle(F&& event) {
    if (syncing_) return;  // a widget updated from the model is not a user event
    event();
    sync();
}

QLineEdit* MainWindow::makeEdit(Field e, int width) {
    const FieldInfo& info = fieldInfo(e);
    auto* le = new QLineEdit(qs(form_->text(e)));
    le->setObjectName(info.name);
    if (width > 0) le->setFixedWidth(width);
    edits_[static_cast<int>(e)] = le;
    connect(le, &QLineEdit::textChanged, this,
            [this, e](const QString& t) { handle([&] { form_->setText(e, t.toStdString()); }); });
    if (info.event == FieldEvent::Path)
        connect(le, &QLineEdit::returnPressed, this, [this, e] { handle([&] { form_->keyDown(e, 13); }); });
    return le;
}

QLabel* MainWindow::makeCaption(Field e, Qt::Alignment align) {
    auto* label = new QLabel(fieldInfo(e).caption);
    label->setBuddy(edit(e));
    label->setAlignment(align);
    return label;
}

void MainWindow::buildWidgets() {
    for (Field e : {Field::Saturation, Field::Brightness, Field::Contrast, Field::OffsetRed, Field::OffsetGreen, Field::OffsetBlue, Field::Dither})
        makeEdit(e, kColourFieldWidth);
    for (Field e : {Field::StandardLevel, Field::StandardErrorLevel, Field::BadErrorLevel, Field::GoodErrorLevel})
        makeEdit(e, kLevelFieldWidth);
    for (Field e : {Field::BadDelay, Field::GoodDelay, Field::PixelsDelay}) makeEdit(e, kDelayFieldWidth);
    for (Field e : {Field::FirstFrame, Field::LastFrame, Field::FrameStep, Field::FilmRate}) makeEdit(e, kFrameFieldWidth);
    for (Field e : {Field::WindowLeft, Field::WindowRight, Field::WindowTop, Field::WindowBottom}) makeEdit(e, kWindowFieldWidth);
    makeEdit(Field::CellBudget, kMaxChrsFieldWidth);
    makeEdit(Field::DigitCount, kDigitsFieldWidth);
    makeEdit(Field::FilmPath, 0);
    makeEdit(Field::SoundFile, 0);
    normalEditPalette_ = edit(Field::Saturation)->palette();

    // The fields without a caption say what they are when the mouse rests on them.
    edit(Field::CellBudget)->setToolTip("cells per frame (16-colour mode)");
    edit(Field::DigitCount)->setToolTip("digits in the frame numbers of the file names (3 to 6)");
    for (int i = 0; i < kFieldCount; ++i) baseToolTips_[i] = edits_[i]->toolTip();

    mode16Box_ = new QCheckBox(form_->mode16Box.caption);
    mode16Box_->setObjectName("mode16Box");
    connect(mode16Box_, &QCheckBox::clicked, this, [this](bool on) { handle([&] { form_->mode16Clicked(on); }); });

    previewsBox_ = new QCheckBox(form_->previewsBox.caption);
    previewsBox_->setObjectName("previewsBox");
    previewsBox_->setToolTip("previews: show each converted frame and the byte counts");
    connect(previewsBox_, &QCheckBox::clicked, this, [this](bool on) { handle([&] { form_->previewsClicked(on); }); });

    brightBox_ = new QGroupBox(kBrightCaption);
    brightBox_->setObjectName("brightChoice");
    brightButtons_ = new QButtonGroup(this);
    auto* brightLayout = new QVBoxLayout(brightBox_);
    brightLayout->setContentsMargins(8, 4, 8, 6);
    brightLayout->setSpacing(0);
    for (size_t i = 0; i < form_->brightChoice.items.size(); ++i) {
        auto* rb = new QRadioButton(qs(form_->brightChoice.items[i]));
        rb->setObjectName(QString("brightChoice%1").arg(i));
        brightButtons_->addButton(rb, static_cast<int>(i));
        brightLayout->addWidget(rb);
    }
    connect(brightButtons_, &QButtonGroup::idClicked, this,
            [this](int id) { handle([&] { form_->brightClicked(id); }); });

    startButton_ = new QPushButton(form_->startButton.caption);
    startButton_->setObjectName("startButton");
    stopButton_ = new QPushButton(form_->stopButton.caption);
    stopButton_->setObjectName("stopButton");
    applyButton_ = new QPushButton(form_->applyButton.caption);
    applyButton_->setObjectName("applyButton");
    for (QPushButton* b : {startButton_, stopButton_, applyButton_}) b->setAutoDefault(false);
    // Start and Stop are one handler: it starts when no run is going on and stops otherwise.
    connect(startButton_, &QPushButton::clicked, this, [this] { handle([&] { form_->startOrStop(); }); });
    connect(stopButton_, &QPushButton::clicked, this, [this] { handle([&] { form_->startOrStop(); }); });
    connect(applyButton_, &QPushButton::clicked, this, [this] { handle([&] { form_->applyPaths(); }); });

    frameLabel_ = makeStatusLabel("frameLabel");
    bytesLabel_ = makeStatusLabel("bytesLabel");
    cellsPerFrameLabel_ = makeStatusLabel("cellsPerFrameLabel");

    sourceView_ = makeImageView("sourcePreview", kScreenWidth, kScreenHeight);
    sourceView_->setToolTip("source frame");
    screenView_ = makeImageView("screenPreview", kScreenWidth, kScreenHeight);
    screenView_->setToolTip("the player's screen");
    standardsView_ = makeImageView("standardsView", 80, 80);
    standardsView_->setToolTip("standard characters");

    reportPane_ = new QPlainTextEdit;
    reportPane_->setObjectName("reportPane");
    reportPane_->setReadOnly(true);
    reportPane_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    reportPane_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    reportPane_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    reportPane_->setFixedWidth(kReportPaneWidth);

    timer_ = new QTimer(this);
    timer_->setObjectName("timer");
    timer_->setInterval(form_->timer.interval);
    connect(timer_, &QTimer::timeout, this, [this] { handle([&] { form_->tick(); }); });
}

void MainWindow::buildLayout() {
    // Colour fields, the middle column between the previews.
    auto* colours = new QGridLayout;
    colours->setHorizontalSpacing(4);
    colours->setVerticalSpacing(4);
    {
        int row = 0;
        for (Field e : {Field::Saturation, Field::Brightness, Field::Contrast, Field::OffsetRed, Field::OffsetGreen, Field::OffsetBlue, Field::Dither}) {
            colours->addWidget(makeCaption(e), row, 0);
            colours->addWidget(edit(e), row, 1);
            ++row;
        }
        colours->setRowStretch(row, 1);
    }

    // Bright and the other settings read afresh for every frame.
    auto* frameSettings = new QVBoxLayout;
    frameSettings->setSpacing(4);
    frameSettings->addWidget(brightBox_);
    frameSettings->addSpacing(2);
    frameSettings->addWidget(mode16Box_);
    {
        auto* row = new QHBoxLayout;
        row->setSpacing(4);
        row->addWidget(edit(Field::CellBudget));
        row->addWidget(edit(Field::DigitCount));
        row->addWidget(previewsBox_);
        row->addStretch(1);
        frameSettings->addLayout(row);
    }
    frameSettings->addStretch(1);

    auto* middle = new QHBoxLayout;
    middle->setSpacing(8);
    middle->addLayout(colours);
    middle->addLayout(frameSettings);

    // Frame range, beside the standards picture.
    auto* frameRange = new QGridLayout;
    frameRange->setHorizontalSpacing(4);
    frameRange->setVerticalSpacing(4);
    {
        int row = 0;
        for (Field e : {Field::FirstFrame, Field::LastFrame, Field::FrameStep, Field::FilmRate}) {
            frameRange->addWidget(makeCaption(e), row, 0);
            frameRange->addWidget(edit(e), row, 1);
            ++row;
        }
        frameRange->setRowStretch(row, 1);
    }

    // Refresh fields: error levels, and the ages at which a cell is sent anyway.
    auto* refresh = new QGridLayout;
    refresh->setHorizontalSpacing(4);
    refresh->setVerticalSpacing(4);
    {
        const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
        refresh->addWidget(makeCaption(Field::StandardLevel, right), 0, 0);
        refresh->addWidget(edit(Field::StandardLevel), 0, 1);
        refresh->addWidget(makeCaption(Field::StandardErrorLevel, right), 1, 0);
        refresh->addWidget(edit(Field::StandardErrorLevel), 1, 1);
        refresh->addWidget(makeCaption(Field::BadErrorLevel, right), 2, 0);
        refresh->addWidget(edit(Field::BadErrorLevel), 2, 1);
        refresh->addWidget(makeCaption(Field::BadDelay, right), 2, 3);
        refresh->addWidget(edit(Field::BadDelay), 2, 4);
        refresh->addWidget(makeCaption(Field::GoodErrorLevel, right), 3, 0);
        refresh->addWidget(edit(Field::GoodErrorLevel), 3, 1);
        refresh->addWidget(makeCaption(Field::GoodDelay, right), 3, 3);
        refresh->addWidget(edit(Field::GoodDelay), 3, 4);
        auto* pixels = new QLabel(kRefreshPixelsCaption);
        pixels->setAlignment(right);
        refresh->addWidget(pixels, 4, 0);
        refresh->addWidget(makeCaption(Field::PixelsDelay, right), 4, 3);
        refresh->addWidget(edit(Field::PixelsDelay), 4, 4);
        refresh->setColumnMinimumWidth(2, 4);
    }

    auto* left = new QVBoxLayout;
    left->setSpacing(8);
    {
        auto* top = new QHBoxLayout;
        top->setSpacing(12);
        top->addWidget(standardsView_, 0, Qt::AlignTop);
        top->addLayout(frameRange);
        top->addStretch(1);
        left->addLayout(top);
    }
    left->addLayout(refresh);
    left->addStretch(1);

    // Conversion window in cells.
    auto* window = new QGridLayout;
    window->setHorizontalSpacing(4);
    window->setVerticalSpacing(4);
    window->addWidget(makeCaption(Field::WindowLeft), 0, 0);
    window->addWidget(edit(Field::WindowLeft), 0, 1);
    window->addWidget(makeCaption(Field::WindowRight), 0, 3);
    window->addWidget(edit(Field::WindowRight), 0, 4);
    window->addWidget(makeCaption(Field::WindowTop), 1, 0);
    window->addWidget(edit(Field::WindowTop), 1, 1);
    window->addWidget(makeCaption(Field::WindowBottom), 1, 3);
    window->addWidget(edit(Field::WindowBottom), 1, 4);
    window->setColumnMinimumWidth(2, 8);
    window->setColumnStretch(5, 1);

    // Paths, status lines and the run buttons.
    auto* right = new QVBoxLayout;
    right->setSpacing(2);
    right->addLayout(window);
    right->addSpacing(8);
    right->addWidget(makeCaption(Field::FilmPath));
    right->addWidget(edit(Field::FilmPath));
    right->addSpacing(4);
    right->addWidget(makeCaption(Field::SoundFile));
    {
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        row->addWidget(edit(Field::SoundFile), 1);
        row->addWidget(applyButton_);
        right->addLayout(row);
    }
    right->addSpacing(8);
    right->addWidget(frameLabel_);
    right->addWidget(bytesLabel_);
    right->addWidget(cellsPerFrameLabel_);
    right->addStretch(1);
    {
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        row->addStretch(1);
        row->addWidget(startButton_);
        row->addWidget(stopButton_);
        right->addLayout(row);
    }

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(8);
    grid->addWidget(sourceView_, 0, 0, 1, 2, Qt::AlignLeft | Qt::AlignTop);
    grid->addLayout(middle, 0, 2);
    grid->addWidget(screenView_, 0, 3, Qt::AlignLeft | Qt::AlignTop);
    grid->addWidget(reportPane_, 1, 0);
    grid->addLayout(left, 1, 1, 1, 2);
    grid->addLayout(right, 1, 3);
    grid->setSizeConstraint(QLayout::SetFixedSize);  // a fixed window, as small as its contents allow

    // Tab goes down each column in the order the eye reads the window.
    QList<QWidget*> order;
    for (Field e : {Field::Saturation, Field::Brightness, Field::Contrast, Field::OffsetRed, Field::OffsetGreen, Field::OffsetBlue, Field::Dither})
        order << edit(e);
    for (QAbstractButton* b : brightButtons_->buttons()) order << b;
    order << mode16Box_ << edit(Field::CellBudget) << edit(Field::DigitCount) << previewsBox_;
    for (Field e : {Field::FirstFrame, Field::LastFrame, Field::FrameStep, Field::FilmRate, Field::StandardLevel, Field::StandardErrorLevel,
                   Field::BadErrorLevel, Field::BadDelay, Field::GoodErrorLevel, Field::GoodDelay,
                   Field::PixelsDelay, Field::WindowLeft, Field::WindowRight, Field::WindowTop, Field::WindowBottom, Field::FilmPath,
                   Field::SoundFile})
        order << edit(e);
    order << applyButton_ << startButton_ << stopButton_ << reportPane_;
    for (qsizetype i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

void MainWindow::startUp() {
    form_->startUp();
    sync();
}

void MainWindow::sync() {
    syncing_ = true;
    const WindowModel& f = *form_;
    syncEdits();

    mode16Box_->setChecked(f.mode16Box.checked);
    previewsBox_->setChecked(f.previewsBox.checked);
    if (f.brightChoice.itemIndex >= 0 && f.brightChoice.itemIndex < static_cast<int>(brightButtons_->buttons().size())) {
        brightButtons_->button(f.brightChoice.itemIndex)->setChecked(true);
    } else if (QAbstractButton* checked = brightButtons_->checkedButton()) {
        // No selection: an exclusive group cannot uncheck its last button.
        brightButtons_->setExclusive(false);
        checked->setChecked(false);
        brightButtons_->setExclusive(true);
    }

    startButton_->setEnabled(f.startButton.enabled);
    stopButton_->setEnabled(f.stopButton.enabled);
    applyButton_->setEnabled(f.applyButton.enabled);

    auto setLabel = [](QLabel* l, const std::string& text) {
        const QString t = qs(text);
        if (l->text() != t) l->setText(t);
    };
    setLabel(frameLabel_, f.frameLabel.caption);
    setLabel(bytesLabel_, f.bytesLabel.caption);
    setLabel(cellsPerFrameLabel_, f.cellsPerFrameLabel.caption);

    syncPictures();
    syncReportPane();

    timer_->setInterval(f.timer.interval);
    if (f.timer.enabled && !timer_->isActive()) timer_->start();
    else if (!f.timer.enabled && timer_->isActive()) timer_->stop();

    reportNotices();
    syncing_ = false;
}

void MainWindow::syncEdits() {
    for (int i = 0; i < kFieldCount; ++i) {
        const FieldText& field = form_->fields[i];
        QLineEdit* le = edits_[i];
        const QString text = qs(field.text);
        if (le->text() != text) {
            const QSignalBlocker blocker(le);
            const int cursor = le->cursorPosition();
            le->setText(text);
            le->setCursorPosition(std::min(cursor, static_cast<int>(text.size())));
        }
        QPalette pal = normalEditPalette_;
        QString tip = baseToolTips_[i];
        if (field.rejected) {
            pal.setColor(QPalette::Text, kRejectedTextColour);
            tip += QString(tip.isEmpty() ? "" : "\n") + "not a valid value: the last valid one stays in force";
        }
        if (le->palette() != pal) le->setPalette(pal);
        if (le->toolTip() != tip) le->setToolTip(tip);
    }
}

void MainWindow::syncPictures() {
    const WindowModel& f = *form_;
    if (f.converter().sourcePreview().version != shownSource_) {
        sourceView_->setPixmap(pixmapOf(f.converter().sourcePreview().picture));
        shownSource_ = f.converter().sourcePreview().version;
    }
    if (f.converter().screenPreview().version != shownScreen_ || f.converter().screenPreview().present != shownScreenPresent_) {
        if (f.converter().screenPreview().present) screenView_->setPixmap(pixmapOf(f.converter().screenPreview().picture));
        else screenView_->clear();
        shownScreen_ = f.converter().screenPreview().version;
        shownScreenPresent_ = f.converter().screenPreview().present;
    }
    if (f.standardsViewVersion != shownStandards_) {
        if (f.standardsView.isNull()) standardsView_->clear();
        else standardsView_->setPixmap(QPixmap::fromImage(f.standardsView));  // top-left part, unscaled
        shownStandards_ = f.standardsViewVersion;
    }
}

void MainWindow::syncReportPane() {
    const TextPane& m = form_->reportPane;
    if (m.generation != shownPaneGeneration_ || m.lines.size() < shownPaneLines_) {
        reportPane_->clear();
        shownPaneLines_ = 0;
        shownPaneGeneration_ = m.generation;
    }
    for (; shownPaneLines_ < m.lines.size(); ++shownPaneLines_)
        reportPane_->appendPlainText(qs(m.lines[shownPaneLines_]));
}

void MainWindow::reportNotices() {
    // The report pane has the text already; a terminal that started the
    // program gets it too, as the batch converter gives it.
    const auto& notices = form_->notices;
    if (notices.size() < reportedNotices_) reportedNotices_ = 0;
    for (; reportedNotices_ < notices.size(); ++reportedNotices_) {
        const Notice& n = notices[reportedNotices_];
        std::fprintf(stderr, "zxreel: %s%s\n", n.kind == Notice::Error ? "error: " : "warning: ", n.text.c_str());
    }
}

}  // namespace zxreel::gui
