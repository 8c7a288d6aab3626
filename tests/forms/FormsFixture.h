// Forms on a headless display, with the application object reset for each
// test and forms that tell when they are destroyed.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "HeadlessTest.h"
#include "classlib/Forms.h"
#include "platform/windows.h"
#include "platform/backends/headless/headless.h"

namespace FormsTest {

using Windows::Backend::TShowState;
namespace Headless = Windows::Headless;

// A form that counts its kind alive and can set a flag when it goes.
class TTrackedForm : public Forms::TForm {
public:
    explicit TTrackedForm(Classes::TComponent* AOwner) : TForm(AOwner) { ++Live; }
    ~TTrackedForm() override {
        --Live;
        if (Gone != nullptr) *Gone = true;
    }
    static inline int Live = 0;
    bool* Gone = nullptr;
};

class FormsFixture : public THeadlessTest {
protected:
    void SetUp() override {
        THeadlessTest::SetUp();
        Forms::Application->Initialize();
        Forms::Application->SetHelpHook(nullptr);
        Forms::Application->SetHelpFile("");
        Forms::Application->SetOnIdle(nullptr);
        FOwner = std::make_unique<Classes::TComponent>(nullptr);
    }

    void TearDown() override {
        FOwner.reset();
        Forms::Application->SetOnIdle(nullptr);
        Forms::Application->DestroyComponents();
        THeadlessTest::TearDown();
        EXPECT_EQ(TTrackedForm::Live, 0);
    }

    // A form owned by the test (not the application), at the given bounds, hidden.
    TTrackedForm* NewForm(int ALeft = 100, int ATop = 100, int AWidth = 200, int AHeight = 150) {
        auto* Form = new TTrackedForm(FOwner.get());
        Form->SetBounds(ALeft, ATop, AWidth, AHeight);
        return Form;
    }

    static bool Pump(const std::function<bool()>& ACondition) { return Headless::PumpUntil(ACondition, 10000); }

    static Windows::RECT Bounds(Forms::TCustomForm* AForm) {
        Windows::RECT R{};
        Windows::GetWindowRect(AForm->Handle(), &R);
        return R;
    }

    std::unique_ptr<Classes::TComponent> FOwner;
};

}  // namespace FormsTest
