// Class registry, metaclass look-ups and the SysUtils helpers.
#include <gtest/gtest.h>

#include <thread>

#include "TestComponents.h"

namespace ClasslibTest {
namespace {

// Classes of their own, so registering and unregistering them here cannot
// disturb the form tests.
class TRegA : public TComponent {
    TOVREN_CLASS(TRegA, TComponent)
public:
    explicit TRegA(TComponent* AOwner) : TComponent(AOwner) {}
};
class TRegB : public TRegA {
    TOVREN_CLASS(TRegB, TRegA)
public:
    explicit TRegB(TComponent* AOwner) : TRegA(AOwner) {}
    // The getter and the setter that does nothing exist only so that Extra has accessors to
    // publish.
    int Tag2() const { return 0; }
    void SetTag2(int) {}
};
TOVREN_IMPLEMENT_CLASS_NOPROPS(TRegA)
// Publishes Tag again with another default, and a property of its own.
TOVREN_IMPLEMENT_CLASS(TRegB, [](Classes::TPropertyTable<TRegB>& P) {
    P.Integer("Extra", &TRegB::Tag2, &TRegB::SetTag2);
    // Matches the inherited Tag in spite of its case, so it replaces that declaration and adds no
    // second property. The listing then shows this spelling.
    P.Integer("tag", &TRegB::Tag, &TRegB::SetTag).Default(7);
})

// A different class that claims an existing name.
Classes::TClassInfo& ImpostorInfo() {
    // A static object keeps one address, so registering and unregistering below refer to the same
    // class info.
    static Classes::TClassInfo Info = [] {
        Classes::TClassInfo I;
        I.Name = "TREGA";
        return I;
    }();
    return Info;
}

TEST(Registry, FindsClassesByNameWithoutRegardToCase) {
    Classes::RegisterClass(TRegB::StaticClass());
    // Registered as TRegB and found as tregb; TRegA was never registered by itself and came in as
    // its base.
    EXPECT_EQ(Classes::FindClass("tregb"), TRegB::StaticClass());
    EXPECT_EQ(Classes::GetClass("TREGA"), TRegA::StaticClass()) << "bases are registered along";
    Classes::RegisterClass(TRegB::StaticClass());  // again: harmless

    try {
        // The name differs from TRegA only in case, so it counts as taken. Registering TRegB twice
        // was accepted because it was the same class info.
        Classes::RegisterClass(&ImpostorInfo());
        ADD_FAILURE();
    } catch (const Classes::EFilerError& E) {
        EXPECT_EQ(E.Message(), "A class named TREGA already exists");
    }
    // The refused registration must not have replaced the entry.
    EXPECT_EQ(Classes::GetClass("TRegA"), TRegA::StaticClass());

    Classes::UnRegisterClass(TRegB::StaticClass());
    EXPECT_EQ(Classes::GetClass("TRegB"), nullptr);
    try {
        Classes::FindClass("TRegB");
        ADD_FAILURE();
    } catch (const Classes::EClassNotFound& E) {
        EXPECT_EQ(E.Message(), "Class TRegB not found");
    }
    // Removal goes by the class info and not by its name, otherwise this call would drop TRegA.
    Classes::UnRegisterClass(&ImpostorInfo());  // not the registered one: no effect
    EXPECT_NE(Classes::GetClass("TRegA"), nullptr);
    // TRegA is removed separately, since taking out TRegB leaves its base registered.
    Classes::UnRegisterClass(TRegA::StaticClass());

    TComponent* Made = Classes::FindClass("TTestItem")->Create(nullptr);
    EXPECT_EQ(Made->ClassName(), "TTestItem");
    // Made without an owner, so nobody else frees it.
    delete Made;
}

TEST(Registry, ConcurrentRegistrationAndLookup) {
    std::vector<std::thread> Threads;
    for (int T = 0; T < 4; ++T)
        Threads.emplace_back([] {
            // The results of the look-ups are ignored because another thread may have removed
            // TRegB a moment before. What counts is that 4 times 2000 rounds run without a crash
            // or an exception; TTestForm stays registered throughout and is checked after the
            // join.
            for (int I = 0; I < 2000; ++I) {
                Classes::RegisterClass(TRegB::StaticClass());
                (void)Classes::GetClass("TRegB");
                (void)Classes::GetClass("TTestForm");
                Classes::UnRegisterClass(TRegB::StaticClass());
            }
        });
    for (auto& T : Threads) T.join();
    EXPECT_EQ(Classes::FindClass("TTestForm"), TTestForm::StaticClass());
}

TEST(TypInfo, PropertiesAreFoundThroughTheBasesAndListedBaseFirst) {
    Classes::TClass B = TRegB::StaticClass();
    const Classes::TPropInfo* Tag = B->FindProperty("TAG");
    ASSERT_NE(Tag, nullptr);
    // The base's own entry keeps its default of 0, as the next line shows: redeclaring affects
    // only TRegB and what derives from it.
    EXPECT_EQ(Tag->DefaultOrd, 7) << "the most derived declaration wins";
    EXPECT_EQ(TComponent::StaticClass()->FindProperty("Tag")->DefaultOrd, 0);
    EXPECT_EQ(B->FindProperty("Nope"), nullptr);

    std::vector<std::string> Names;
    for (const auto* P : B->AllProperties()) Names.push_back(P->Name);
    // Left and Top: a component's place on a designer's surface.
    EXPECT_EQ(Names, (std::vector<std::string>{"tag", "Left", "Top", "Extra"}))
        << "redeclared Tag keeps its base's place";

    Names.clear();
    for (const auto* P : TTestForm::StaticClass()->AllProperties()) Names.push_back(P->Name);
    // Guards the indexing below, which would read past the end of a shorter list.
    ASSERT_GE(Names.size(), 3u);
    EXPECT_EQ(Names[0], "Tag");
    EXPECT_EQ(Names[1], "Left");

    EXPECT_NE(TTestForm::StaticClass()->FindField("menu1"), nullptr);
    // Menu1 is a field of the form class, so asking its base finds nothing; a look-up does not go
    // down to derived classes.
    EXPECT_EQ(TTestItem::StaticClass()->FindField("Menu1"), nullptr);
    EXPECT_TRUE(TTestForm::StaticClass()->InheritsFrom(TComponent::StaticClass()));
    EXPECT_FALSE(TComponent::StaticClass()->InheritsFrom(TTestForm::StaticClass()));
    EXPECT_EQ(TTestForm::StaticClass()->Parent, TTestItem::StaticClass());
    EXPECT_FALSE(TPersistent::StaticClass()->Create) << "only components are made by name";
}

TEST(TypInfo, EnumNamesMatchWithoutRegardToCase) {
    EXPECT_EQ(KindInfo.IndexOf("BKCLOSE"), 3);
    EXPECT_EQ(KindInfo.IndexOf("bkCustom"), 0);
    EXPECT_EQ(KindInfo.IndexOf("bkFoo"), -1);
    // An empty name gives -1 like an unknown one, and not index 0, which belongs to bkCustom.
    EXPECT_EQ(KindInfo.IndexOf(""), -1);
}

TEST(SysUtils, TextHelpers) {
    EXPECT_EQ(SysUtils::Format("%s=%d", "x", 42), "x=42");
    // Long enough to show that Format does not cut its result to a short fixed length.
    std::string Long(1000, 'y');
    EXPECT_EQ(SysUtils::Format("[%s]", Long.c_str()), "[" + Long + "]");
    EXPECT_EQ(SysUtils::UpperCase("abZ_9\xC3\xA4"), "ABZ_9\xC3\xA4") << "non-ASCII bytes pass through";
    EXPECT_EQ(SysUtils::LowerCase("ABz"), "abz");
    EXPECT_TRUE(SysUtils::SameText("Button1", "bUTTON1"));
    // A common beginning is not enough; the lengths must agree too.
    EXPECT_FALSE(SysUtils::SameText("Button1", "Button"));
    EXPECT_TRUE(SysUtils::IsValidIdent("_a1"));
    EXPECT_FALSE(SysUtils::IsValidIdent(""));
    EXPECT_FALSE(SysUtils::IsValidIdent("1a"));
}

}  // namespace
}  // namespace ClasslibTest
