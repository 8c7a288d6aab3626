// Ownership, names, notification and free notification of components.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "TestComponents.h"

namespace ClasslibTest {
namespace {

using Classes::opInsert;
using Classes::opRemove;
using Classes::TOperation;

// Logs every notification it receives as "<own name> insert|remove <name>", and
// can run a hook on each (to change the owner's list in the middle of a round).
class TWatcher : public TComponent {
public:
    TWatcher(TComponent* AOwner, const std::string& AName) : TComponent(AOwner) { SetName(AName); }
    ~TWatcher() override { ++Destroyed; }
    void Notification(TComponent* AComponent, TOperation AOperation) override {
        TComponent::Notification(AComponent, AOperation);
        if (AComponent != this)
            EventLog().push_back(Name() + (AOperation == opInsert ? " insert " : " remove ") + AComponent->Name());
        if (OnNotify) OnNotify(AComponent, AOperation);
    }
    std::function<void(TComponent*, TOperation)> OnNotify;
    static inline int Destroyed = 0;
};

class ComponentTest : public ::testing::Test {
protected:
    void SetUp() override {
        EventLog().clear();
        TWatcher::Destroyed = 0;
    }
    bool Logged(const std::string& AEntry) const {
        const auto& L = EventLog();
        return std::find(L.begin(), L.end(), AEntry) != L.end();
    }
};

TEST_F(ComponentTest, OwnerListsAndDestroysItsComponents) {
    auto* Owner = new TComponent(nullptr);
    auto* A = new TWatcher(Owner, "A");
    auto* B = new TWatcher(Owner, "B");
    auto* Inner = new TWatcher(B, "Inner");
    ASSERT_EQ(Owner->ComponentCount(), 2);
    EXPECT_EQ(Owner->Components(0), A);
    EXPECT_EQ(Owner->Components(1), B);
    EXPECT_EQ(B->ComponentIndex(), 1);
    EXPECT_EQ(Inner->Owner(), B);
    EXPECT_EQ(Owner->ComponentIndex(), -1);
    EXPECT_THROW(Owner->Components(2), Classes::EListError);
    EXPECT_THROW(Owner->Components(-1), Classes::EListError);

    delete Owner;
    EXPECT_EQ(TWatcher::Destroyed, 3);
}

TEST_F(ComponentTest, InsertAndRemoveAreAnnouncedToEverySibling) {
    TComponent Owner(nullptr);
    new TWatcher(&Owner, "W1");
    new TWatcher(&Owner, "W2");
    EventLog().clear();

    auto* X = new TComponent(&Owner);
    X->SetName("X");  // named after the insert round, so the entries below read "insert "
    EXPECT_TRUE(Logged("W1 insert ")) << "every sibling hears of a new component";
    EXPECT_TRUE(Logged("W2 insert "));

    EventLog().clear();
    delete X;
    EXPECT_TRUE(Logged("W1 remove X"));
    EXPECT_TRUE(Logged("W2 remove X"));
    EXPECT_EQ(Owner.ComponentCount(), 2);

    // Moving a component between owners is a remove here and an insert there.
    TComponent Other(nullptr);
    auto* W3 = new TWatcher(&Other, "W3");
    auto* Y = new TComponent(&Owner);
    Y->SetName("Y");
    EventLog().clear();
    Owner.RemoveComponent(Y);
    Other.InsertComponent(Y);
    EXPECT_TRUE(Logged("W1 remove Y"));
    EXPECT_TRUE(Logged("W3 insert Y"));
    EXPECT_EQ(Y->Owner(), &Other);
    EXPECT_EQ(W3->ComponentIndex(), 0);
}

// A handler that destroys other siblings while the owner walks its list: the
// walk must neither skip the survivors nor touch the dead.
TEST_F(ComponentTest, NotificationSurvivesHandlersThatChangeTheList) {
    TComponent Owner(nullptr);
    auto* Victim1 = new TWatcher(&Owner, "Victim1");
    auto* Victim2 = new TWatcher(&Owner, "Victim2");
    new TWatcher(&Owner, "Survivor");
    auto* Reactor = new TWatcher(&Owner, "Reactor");
    auto* Trigger = new TComponent(&Owner);
    Trigger->SetName("Trigger");
    bool Fired = false;  // the walk may visit a component twice after the list shrank and grew
    Reactor->OnNotify = [&](TComponent* AComponent, TOperation AOperation) {
        if (AOperation == opRemove && AComponent == Trigger && !Fired) {
            Fired = true;
            delete Victim2;
            delete Victim1;
            new TWatcher(&Owner, "Late");
        }
    };
    EventLog().clear();
    delete Trigger;
    EXPECT_TRUE(Logged("Survivor remove Trigger"));
    EXPECT_TRUE(Logged("Reactor remove Trigger"));
    EXPECT_EQ(Owner.ComponentCount(), 3);  // Survivor, Reactor, Late
    EXPECT_NE(Owner.FindComponent("Late"), nullptr);
}

TEST_F(ComponentTest, SiblingReferenceIsClearedWhenTheOtherGoes) {
    TComponent Owner(nullptr);
    auto* A = new TTestItem(&Owner);
    auto* B = new TTestItem(&Owner);
    auto* Menu = new TTestMenu(&Owner);
    A->SetBuddy(B);
    A->SetMenu(Menu);
    delete B;
    EXPECT_EQ(A->Buddy(), nullptr);
    delete Menu;
    EXPECT_EQ(A->Menu(), nullptr);
}

// References across owners rely on FreeNotification; either side may go first,
// and then the other, and (under ASan) nothing may touch freed memory.
struct TCrossOwnerCase {
    const char* Name;
    bool DestroyReferencedFirst;
    bool DestroyWholeOwners;
};

class CrossOwnerTest : public ::testing::TestWithParam<TCrossOwnerCase> {};

TEST_P(CrossOwnerTest, ReferenceNeverDangles) {
    const auto& Case = GetParam();
    auto* OwnerA = new TComponent(nullptr);
    auto* OwnerB = new TComponent(nullptr);
    auto* Referrer = new TTestItem(OwnerA);
    auto* Referred = new TTestItem(OwnerB);
    auto* Menu = new TTestMenu(OwnerB);
    Referrer->SetBuddy(Referred);
    Referrer->SetBuddy(Referred);  // asking twice must not leave a second entry behind
    Referrer->SetMenu(Menu);
    EXPECT_TRUE(Referred->ComponentState().Contains(Classes::csFreeNotification));

    if (Case.DestroyReferencedFirst) {
        if (Case.DestroyWholeOwners) {
            delete OwnerB;
        } else {
            delete Referred;
            delete Menu;
        }
        EXPECT_EQ(Referrer->Buddy(), nullptr);
        EXPECT_EQ(Referrer->Menu(), nullptr);
        delete OwnerA;
        if (!Case.DestroyWholeOwners) delete OwnerB;
    } else {
        if (Case.DestroyWholeOwners)
            delete OwnerA;
        else
            delete Referrer;
        // The referred side must have forgotten the referrer: freeing it now
        // would otherwise notify a dead component.
        delete OwnerB;
        if (!Case.DestroyWholeOwners) delete OwnerA;
    }
}

INSTANTIATE_TEST_SUITE_P(, CrossOwnerTest,
                         ::testing::Values(TCrossOwnerCase{"ReferencedFirst", true, false},
                                           TCrossOwnerCase{"ReferrerFirst", false, false},
                                           TCrossOwnerCase{"ReferencedOwnerFirst", true, true},
                                           TCrossOwnerCase{"ReferrerOwnerFirst", false, true}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(ComponentTest, RemoveFreeNotificationForgetsBothSides) {
    auto A = std::make_unique<TWatcher>(nullptr, "A");
    auto B = std::make_unique<TWatcher>(nullptr, "B");
    A->FreeNotification(B.get());
    A->RemoveFreeNotification(B.get());
    EventLog().clear();
    B.reset();
    EXPECT_FALSE(Logged("A remove B"));
    B = std::make_unique<TWatcher>(nullptr, "B");
    B->FreeNotification(A.get());
    A.reset();
    EXPECT_TRUE(Logged("B remove A"));
}

TEST_F(ComponentTest, ChildrenParentedAcrossTheOwnerSurviveAnyDestructionOrder) {
    // Parent and child share the owner; the parent link is guarded by
    // FreeNotification, so the owner may destroy them in either order.
    for (bool ParentFirst : {false, true}) {
        auto* Owner = new TComponent(nullptr);
        TTestItem* Parent = nullptr;
        TTestItem* Child = nullptr;
        if (ParentFirst) {
            Child = new TTestItem(Owner);
            Parent = new TTestItem(Owner);  // destroyed first: the list goes last to first
        } else {
            Parent = new TTestItem(Owner);
            Child = new TTestItem(Owner);
        }
        Child->SetParentComponent(Parent);
        EXPECT_EQ(Parent->Children.size(), 1u);
        delete Owner;
    }
}

TEST_F(ComponentTest, NamesMustBeIdentifiersAndUniqueWithinTheOwner) {
    TComponent Owner(nullptr);
    auto* A = new TComponent(&Owner);
    auto* B = new TComponent(&Owner);
    for (const char* Bad : {"1abc", "a b", "a-b", "Ä", "a.b"}) {
        try {
            A->SetName(Bad);
            ADD_FAILURE() << Bad << " was accepted";
        } catch (const Classes::EComponentError& E) {
            EXPECT_EQ(E.Message(), "'" + std::string(Bad) + "' is not a valid component name");
        }
    }
    A->SetName("Button1");
    B->SetName("_x9");
    try {
        B->SetName("BUTTON1");
        ADD_FAILURE() << "duplicate accepted";
    } catch (const Classes::EComponentError& E) {
        EXPECT_EQ(E.Message(), "A component named BUTTON1 already exists");
    }
    EXPECT_EQ(B->Name(), "_x9");
    A->SetName("BUTTON1");  // only the case changes: still unique
    EXPECT_EQ(Owner.FindComponent("button1"), A);
    EXPECT_EQ(Owner.FindComponent(""), nullptr);
    A->SetName("");
    B->SetName("");  // any number of components may be unnamed
    EXPECT_EQ(Owner.FindComponent("button1"), nullptr);

    // A named component cannot join an owner that already has the name.
    auto* Stray = new TComponent(nullptr);
    Stray->SetName("Taken");
    (new TComponent(&Owner))->SetName("taken");
    EXPECT_THROW(Owner.InsertComponent(Stray), Classes::EComponentError);
    EXPECT_EQ(Stray->Owner(), nullptr);
    delete Stray;
}

TEST_F(ComponentTest, PublishedFieldOfTheOwnerFollowsTheComponent) {
    TTestForm Form(nullptr);
    auto* Menu = new TTestMenu(&Form);
    EXPECT_EQ(Form.Menu1, nullptr);
    Menu->SetName("Menu1");
    EXPECT_EQ(Form.Menu1, Menu);
    Menu->SetName("Other");
    EXPECT_EQ(Form.Menu1, nullptr);
    Menu->SetName("Menu1");
    delete Menu;
    EXPECT_EQ(Form.Menu1, nullptr) << "the field must not keep a destroyed component";
    // A field of another class is left alone.
    auto* NotAMenu = new TTestItem(&Form);
    NotAMenu->SetName("Menu1");
    EXPECT_EQ(Form.Menu1, nullptr);
}

TEST_F(ComponentTest, DesigningStateReachesOwnedComponents) {
    TComponent Owner(nullptr);
    auto* A = new TComponent(&Owner);
    Owner.SetDesigning(true);
    EXPECT_TRUE(A->ComponentState().Contains(Classes::csDesigning));
    auto* Late = new TComponent(&Owner);
    EXPECT_TRUE(Late->ComponentState().Contains(Classes::csDesigning));
    Owner.SetDesigning(false);
    EXPECT_FALSE(Late->ComponentState().Contains(Classes::csDesigning));
}

TEST_F(ComponentTest, DestroyingMarksTheWholeTreeBeforeAnythingGoes) {
    auto* Owner = new TComponent(nullptr);
    auto* A = new TWatcher(Owner, "A");
    auto* B = new TWatcher(Owner, "B");
    bool SawBDestroying = false;
    // B goes first; it must already be marked when A hears of it.
    B->FreeNotification(A);
    A->OnNotify = [&](TComponent* C, TOperation Op) {
        if (C == B && Op == opRemove) SawBDestroying = B->ComponentState().Contains(Classes::csDestroying);
    };
    delete Owner;
    EXPECT_TRUE(SawBDestroying);
}

TEST_F(ComponentTest, AssignCopiesKnownSourcesAndRefusesOthers) {
    TTestFont A, B;
    B.SetName("Mono");
    B.SetSize(12);
    A.Assign(&B);
    EXPECT_EQ(A.Name(), "Mono");
    EXPECT_EQ(A.Size(), 12);

    TTestGlyph Glyph;
    try {
        A.Assign(&Glyph);
        ADD_FAILURE();
    } catch (const SysUtils::EConvertError& E) {
        EXPECT_EQ(E.Message(), "Cannot assign a TTestGlyph to a TTestFont");
    }
    try {
        A.Assign(nullptr);
        ADD_FAILURE();
    } catch (const SysUtils::EConvertError& E) {
        EXPECT_EQ(E.Message(), "Cannot assign a nil to a TTestFont");
    }
}

TEST_F(ComponentTest, ClassTypeAnswersInheritsFrom) {
    TTestForm Form(nullptr);
    EXPECT_TRUE(Form.InheritsFrom(TTestItem::StaticClass()));
    EXPECT_TRUE(Form.InheritsFrom(TComponent::StaticClass()));
    EXPECT_TRUE(Form.InheritsFrom(TPersistent::StaticClass()));
    EXPECT_FALSE(Form.InheritsFrom(TTestMenu::StaticClass()));
    EXPECT_FALSE(Form.InheritsFrom(nullptr));
    EXPECT_EQ(Form.ClassName(), "TTestForm");
    System::TObject Plain;
    EXPECT_FALSE(Plain.InheritsFrom(TComponent::StaticClass()));
}

}  // namespace
}  // namespace ClasslibTest
