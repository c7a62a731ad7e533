/*
 * Feeds the trigger text, keys and caret events and checks the name it has collected, what it lets
 * through and what it expands to. The stores are created without a path. Several checks build on
 * the state left by the ones before them, so their order matters.
 */
#include "core/session/SnippetTrigger.h"

#include <gtest/gtest.h>

#include "core/learning/SnippetStore.h"
#include "core/session/VirtualKeys.h"

namespace vastrel {
namespace {

namespace vk = VirtualKeys;

TEST(SnippetTriggerTest, TheMarkAtABoundaryStartsANameThatExpands) {
  SnippetStore store(std::nullopt);
  ASSERT_TRUE(store.Set(u"sig", u"よろしくお願いします"));
  SnippetTrigger trigger;
  trigger.Append(u";sig");
  EXPECT_TRUE(trigger.IsActive());
  EXPECT_EQ(trigger.Name(), u"sig");
  const auto expansion = trigger.Expand(store);
  ASSERT_TRUE(expansion);
  // The count is 4: one unit for the mark and three for "sig".
  EXPECT_EQ(*expansion, (SnippetTrigger::Expansion{4, u"よろしくお願いします", u";sig"}));
  EXPECT_FALSE(trigger.IsActive());
  // The first expansion cleared the name, so a second request finds nothing.
  EXPECT_FALSE(trigger.Expand(store));

  // An unknown name changes nothing.
  trigger.Append(u" ;mail");
  // The space before the mark was needed, because the expansion had left the boundary false. A
  // failed lookup keeps the name.
  EXPECT_FALSE(trigger.Expand(store));
  EXPECT_EQ(trigger.Name(), u"mail");
}

TEST(SnippetTriggerTest, PassesThroughFollowsTheTextBeforeTheCaret) {
  SnippetTrigger trigger;
  EXPECT_TRUE(trigger.PassesThrough(u';', std::u16string_view(u"a ")));
  EXPECT_FALSE(trigger.PassesThrough(u';', std::u16string_view(u"a")));
  EXPECT_FALSE(trigger.PassesThrough(u';', std::nullopt)) << "the letter left the boundary false";
  // Neither the mark nor part of an open name, so it is refused before the empty text is looked
  // at.
  EXPECT_FALSE(trigger.PassesThrough(u'x', std::u16string_view(u"")));
  trigger.Lose();
  EXPECT_FALSE(trigger.PassesThrough(u';', std::nullopt)) << "unknown boundary";
  // The question itself stores the boundary, which lets the Append below open a call without a
  // space.
  EXPECT_TRUE(trigger.PassesThrough(u';', std::u16string_view(u""))) << "an empty text makes it a boundary";
  trigger.Append(u";");
  EXPECT_TRUE(trigger.PassesThrough(u'a', std::nullopt));
  EXPECT_FALSE(trigger.PassesThrough(u';', std::nullopt)) << "the mark is no name character";
}

TEST(SnippetTriggerTest, KeysAndCaretEvents) {
  SnippetTrigger trigger;
  trigger.Append(u"x;");
  EXPECT_FALSE(trigger.IsActive()) << "no boundary after a letter";
  trigger.OnKey(vk::Space, u' ');
  // The key code here only has to miss the special keys; the character is what opens the call.
  trigger.OnKey(0xBA, u';');
  EXPECT_EQ(trigger.Name(), u"");
  trigger.OnKey(vk::Back, std::nullopt);  // on the empty name: back to a boundary
  EXPECT_FALSE(trigger.IsActive());
  trigger.Append(u";ab");
  trigger.OnKey(vk::Back, std::nullopt);
  EXPECT_EQ(trigger.Name(), u"a");
  trigger.OnKey(vk::LShift, std::nullopt);
  EXPECT_EQ(trigger.Name(), u"a") << "modifiers change nothing";
  trigger.Append(u" ");
  EXPECT_FALSE(trigger.IsActive()) << "a space ends the call";
  trigger.Append(u";a");
  trigger.OnKey(vk::Left, std::nullopt);
  EXPECT_FALSE(trigger.IsActive());
  // The arrow key left the boundary unknown; without the Return the mark below would not open a
  // call.
  trigger.OnKey(vk::Return, std::nullopt);
  trigger.Append(u";");
  EXPECT_TRUE(trigger.IsActive()) << "Return starts a line";
  trigger.FocusMoved();
  EXPECT_TRUE(trigger.IsActive()) << "a name being typed stays";

  // A mark of two characters matches no single unit, so neither typing nor asking starts a call.
  SnippetTrigger twoCharacters;
  twoCharacters.Mark = u";;";
  twoCharacters.Append(u";;a");
  EXPECT_FALSE(twoCharacters.IsActive());
  EXPECT_FALSE(twoCharacters.PassesThrough(u';', std::u16string_view(u"")));
}

}  // namespace
}  // namespace vastrel
