-- Shapes the reference pages for man: section headings in capitals, and each
-- table a list of its rows (tbl's text blocks break pages at some widths).

function Header(header)
  if header.level == 1 then
    return pandoc.walk_block(header, {
      Str = function(s) return pandoc.Str(pandoc.text.upper(s.text)) end,
      Code = function(c) return pandoc.Code(pandoc.text.upper(c.text)) end,
    })
  end
end

-- A row becomes its first cell as the term; the other cells follow, each
-- after its column's heading when there are several, parted by semicolons.
function Table(table)
  local simple = pandoc.utils.to_simple_table(table)
  local items = {}
  for _, row in ipairs(simple.rows) do
    local text = pandoc.List()
    for column = 2, #row do
      if column > 2 then
        text:extend({pandoc.Str(";"), pandoc.Space()})
      end
      if #row > 2 then
        text:extend(pandoc.utils.blocks_to_inlines(simple.headers[column]))
        text:extend({pandoc.Str(":"), pandoc.Space()})
      end
      text:extend(pandoc.utils.blocks_to_inlines(row[column]))
    end
    items[#items + 1] = {pandoc.utils.blocks_to_inlines(row[1]), {{pandoc.Plain(text)}}}
  end
  return pandoc.DefinitionList(items)
end
