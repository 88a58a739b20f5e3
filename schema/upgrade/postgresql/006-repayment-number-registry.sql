-- Repayment numbers stored before the registry of given numbers existed: a reversal deletes
-- the record, and its number must still never be given again.
insert into x_hkdh (zddh) select distinct zddh from x_hkb where zddh is not null and zddh <> '' and zddh not in (select zddh from x_hkdh);
delete from schema_version;
insert into schema_version (version) values (6);
